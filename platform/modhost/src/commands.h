#pragma once
// The commands service: named handlers that any caller may run.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "mh/interface.h"

namespace mh {

class CommandTable : public Commands {
public:
    explicit CommandTable(Logger& logger) : logger_(logger) {}

    void add(const char* name, Handler handler) override;
    void remove(const char* name) override;
    bool has(const char* name) const override;
    // The handler runs without the table's lock, so it may add, remove or
    // invoke commands itself; an exception it throws is logged and gives an
    // empty list.
    ValueList invoke(const char* name, const Value& argument) override;

private:
    Logger& logger_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Handler>> handlers_;
};

}  // namespace mh
