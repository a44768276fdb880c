/*
 * Registers itself as the FFmpeg log handler and stores each line under a mutex, since FFmpeg may
 * log from its own threads; readers get a copy. Destruction clears the handler instead of
 * restoring an earlier one, so captures must not overlap.
 */
#pragma once
// Collects FFmpeg's log lines through ff::setLogHandler while it lives.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ff/log.h"

namespace fstest {

class LogCapture {
public:
    using Line = std::pair<ff::LogSeverity, std::string>;
    LogCapture() { ff::setLogHandler(&LogCapture::take, this); }
    ~LogCapture() { ff::setLogHandler(nullptr, nullptr); }
    // The handler holds this object's address, so a copy would receive no lines.
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }

private:
    static void take(ff::LogSeverity severity, char const* line, void* self) {
        auto* c = static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> lock(c->m_);
        c->lines_.emplace_back(severity, line);
    }
    mutable std::mutex m_;
    std::vector<Line> lines_;
};

}  // namespace fstest
