#pragma once
// The logger service: lines to a rotating file and, on request, to standard error.
//
// A line reads "<date> <time.ms> [<level>] <tag> <file>:<line> <message>".

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "mh/interface.h"

namespace spdlog {
class logger;
namespace sinks {
template <typename Mutex>
class dist_sink;
}
}  // namespace spdlog

namespace mh {

class SpdLogger : public Logger {
public:
    static constexpr int kDefaultLevel = 2;
    static constexpr int kTraceLevel = 9;

    // Logs to `<logDir>/<program>.log` (paths::programName); with an empty or unusable folder the
    // lines only reach the consoles. `problem` receives why the file is missing.
    SpdLogger(const std::string& logDir, int level, std::string* problem);
    ~SpdLogger() override;

    void log(int level, const char* tag, const char* file, int line, const char* format,
             ...) override __attribute__((format(printf, 6, 7)));
    void vlog(int level, const char* tag, const char* file, int line, const char* format,
              va_list args) override;
    int level() const override { return level_.load(std::memory_order_relaxed); }
    void setLevel(int level) override { level_.store(level, std::memory_order_relaxed); }
    void flush() override;

    // Adds standard error; trace lines (level 9) reach it only with `trace`.
    void addConsole(bool colour, bool trace);
    // Flushes and stops writing; later calls are dropped.
    void shutdown();
    // The message as written: formatted, without the one trailing line feed.
    static std::string formatMessage(const char* format, va_list args);
    std::string filePath() const { return filePath_; }

private:
    std::atomic<int> level_;
    std::atomic<bool> open_{true};
    std::atomic<bool> hasConsole_{false};
    std::string filePath_;
    std::shared_ptr<spdlog::sinks::dist_sink<std::mutex>> sinks_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace mh
