/*
 * Filters, formats and writes printf-style log messages through spdlog. log forwards to vlog,
 * which drops a message by level or after shutdown, formats the rest and gives them to one spdlog
 * logger. That logger has a single distributing sink, to which the constructor adds the rotating
 * file and addConsole adds standard error. The level and the open and console flags are atomics,
 * so they can be read and changed without a lock.
 */
#include "logger.h"

#include <fcntl.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "paths.h"

namespace mh {
namespace {

constexpr size_t kMaxFileBytes = 5 * 1024 * 1024;
// Counts the rotated files kept beside the current one, so the log can take about 4 times 5 MiB.
constexpr size_t kKeptFiles = 3;
constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e %^%v%$";

// Our levels on spdlog's, so that sinks can filter and colour by them.
spdlog::level::level_enum spdLevel(int level) {
    // Higher numbers are more detailed: up to 1 is an error, 2 a warning, 3 to 5 info, 6 to 8
    // debug, 9 and above trace.
    if (level <= 1) return spdlog::level::err;
    if (level == 2) return spdlog::level::warn;
    if (level <= 5) return spdlog::level::info;
    if (level < SpdLogger::kTraceLevel) return spdlog::level::debug;
    return spdlog::level::trace;
}

}  // namespace

SpdLogger::SpdLogger(const std::string& logDir, int level, std::string* problem)
    : level_(level), sinks_(std::make_shared<spdlog::sinks::dist_sink_mt>()) {
    // The sinks and the logger let everything through, because vlog has already applied the level
    // and a console filters for itself.
    sinks_->set_level(spdlog::level::trace);
    if (!logDir.empty() && paths::makePrivateDirs(logDir)) {
        filePath_ = logDir + "/" + paths::programName() + ".log";
        // Created private before the sink opens it with the default mode.
        const int fd = ::open(filePath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // A failed open is not reported here; the sink then fails on the same path and its
        // exception fills `problem`.
        if (fd >= 0) ::close(fd);
        try {
            auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                filePath_, kMaxFileBytes, kKeptFiles);
            file->set_level(spdlog::level::trace);
            sinks_->add_sink(file);
        } catch (const std::exception& e) {
            if (problem) *problem = std::string("cannot open the log file: ") + e.what();
            // An empty path tells callers of filePath that no file is being written.
            filePath_.clear();
        }
    } else if (problem) {
        *problem = "cannot create the log folder " + logDir;
    }
    logger_ = std::make_shared<spdlog::logger>(paths::programName(), sinks_);
    // The pattern reaches only the sinks attached by now, so the file sink must be added first;
    // addConsole sets the pattern on its own sink.
    logger_->set_pattern(kPattern);
    logger_->set_level(spdlog::level::trace);
    // Other processes and tests read the file while we run.
    logger_->flush_on(spdlog::level::trace);
}

SpdLogger::~SpdLogger() { shutdown(); }

std::string SpdLogger::formatMessage(const char* format, va_list args) {
    if (!format) return {};
    char small[512];
    va_list copy;
    // The arguments may have to be read twice, and a va_list cannot be reused after vsnprintf has
    // consumed it.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    std::string text;
    // `n` excludes the terminating zero: 511 characters still fit the buffer, while 512 need the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        text.assign(small, static_cast<size_t>(n));
    } else {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void SpdLogger::log(int level, const char* tag, const char* file, int line, const char* format,
                    ...) {
    va_list args;
    va_start(args, format);
    vlog(level, tag, file, line, format, args);
    va_end(args);
}

void SpdLogger::vlog(int level, const char* tag, const char* file, int line, const char* format,
                     va_list args) {
    // Tested before formatting, so a dropped message costs little. With the level at 2, messages
    // of level 1 and 2 pass and 3 is dropped.
    if (level > this->level() || !open_.load()) return;
    const char* base = file ? MH_BASENAME_(file) : "";
    const std::string message = formatMessage(format, args);
    // The message goes in as an argument, not as part of the format, so braces in it are printed
    // as they are.
    logger_->log(spdLevel(level), "[{}] {} {}:{} {}", level, tag ? tag : "", base, line, message);
}

void SpdLogger::flush() { logger_->flush(); }

void SpdLogger::addConsole(bool colour, bool trace) {
    // The first call wins; a later one changes neither colour nor trace.
    if (hasConsole_.exchange(true)) return;
    std::shared_ptr<spdlog::sinks::sink> console;
    if (colour)
        console = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>();
    else
        console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    console->set_pattern(kPattern);
    console->set_level(trace ? spdlog::level::trace : spdlog::level::debug);
    sinks_->add_sink(console);
}

void SpdLogger::shutdown() {
    // The exchange lets only one caller do the closing, so an explicit shutdown followed by the
    // destructor is fine. A message already past the check in vlog finds no sinks and is dropped.
    if (!open_.exchange(false)) return;
    logger_->flush();
    sinks_->set_sinks({});
}

}  // namespace mh
