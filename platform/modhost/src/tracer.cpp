/*
 * Times scopes: enter stores the names and the start time under a fresh token, and leave takes
 * that record out and logs the time passed. One mutex guards the table of open scopes, so threads
 * can share a tracer.
 */
#include "tracer.h"

#include "logger.h"

namespace mh {

uint64_t TraceLog::enter(const char* function, const char* file, int line, int flags) {
    if (logger_.level() < SpdLogger::kTraceLevel) return 0;
    const uint64_t token = nextToken_.fetch_add(1);
    Scope scope{function ? function : "", file ? file : "", std::chrono::steady_clock::now()};
    std::lock_guard<std::mutex> lock(mutex_);
    open_.emplace(token, std::move(scope));
    return token;
}

void TraceLog::leave(int line, uint64_t token) {
    if (token == 0) return;
    Scope scope;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = open_.find(token);
        if (it == open_.end()) return;
        // Moved out and erased under the lock, so a second leave finds nothing and the line is
        // written with the mutex free.
        scope = std::move(it->second);
        open_.erase(it);
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - scope.start)
                        .count();
    logger_.log(SpdLogger::kTraceLevel, "mh", scope.file.c_str(), line, "%s took %lld us",
                scope.function.c_str(), static_cast<long long>(us));
}

}  // namespace mh
