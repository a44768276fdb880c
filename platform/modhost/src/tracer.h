#pragma once
// The tracer service: scopes timed between enter and leave, logged at level 9.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "mh/interface.h"

namespace mh {

class TraceLog : public Tracer {
public:
    explicit TraceLog(Logger& logger) : logger_(logger) {}

    // Token 0 (and no record) while the log leaves trace lines out.
    uint64_t enter(const char* function, const char* file, int line, int flags) override;
    // Logs "<function> took <N> us"; an unknown token is ignored.
    void leave(int line, uint64_t token) override;

private:
    struct Scope {
        std::string function;
        std::string file;
        std::chrono::steady_clock::time_point start;
    };

    Logger& logger_;
    std::atomic<uint64_t> nextToken_{1};
    std::mutex mutex_;
    std::unordered_map<uint64_t, Scope> open_;
};

}  // namespace mh
