/*
 * Keeps a table from command names to shared handlers and runs them on the caller's thread. The
 * mutex covers only the table: invoke takes a reference to the handler under the lock and calls it
 * after release.
 */
#include "commands.h"

#include <exception>

namespace mh {

void CommandTable::add(const char* name, Handler handler) {
    if (!name || !*name || !handler) {
        logger_.log(2, "mh", __FILE__, __LINE__, "command without a name or handler ignored");
        return;
    }
    auto shared = std::make_shared<const Handler>(std::move(handler));
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier handler of that name; a call already running keeps the old one alive
    // through its own reference.
    handlers_[name] = std::move(shared);
}

void CommandTable::remove(const char* name) {
    if (!name) return;
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase(name);
}

bool CommandTable::has(const char* name) const {
    if (!name) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return handlers_.count(name) != 0;
}

ValueList CommandTable::invoke(const char* name, const Value& argument) {
    std::shared_ptr<const Handler> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null name takes the same path as an unknown one.
        const auto it = name ? handlers_.find(name) : handlers_.end();
        if (it != handlers_.end()) handler = it->second;
    }
    if (!handler) {
        logger_.log(2, "mh", __FILE__, __LINE__, "unknown command \"%s\"", name ? name : "(null)");
        return {};
    }
    // Exceptions stop here, so a failing command looks to its caller like an empty result.
    try {
        return (*handler)(argument);
    } catch (const std::exception& e) {
        logger_.log(2, "mh", __FILE__, __LINE__, "command \"%s\" failed: %s", name, e.what());
    } catch (...) {
        logger_.log(2, "mh", __FILE__, __LINE__, "command \"%s\" failed", name);
    }
    return {};
}

}  // namespace mh
