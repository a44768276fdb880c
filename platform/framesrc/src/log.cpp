#include "ff/log.h"

#include <lineroute/line_route.h>

#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace ff {

namespace {

// Recursive: a handler whose own work makes FFmpeg log writes that line too.
using Route = lineroute::LineRoute<LogHandler, std::recursive_mutex>;

Route& route() {
    static Route* r = new Route;  // FFmpeg may log from threads that outlive static destruction
    return *r;
}

// Each thread gathers its pieces of a line until the line feed arrives.
struct PendingLine {
    std::string text;
    int prefix = 1;  // av_log_format_line2's "start of a line" state
    int level = AV_LOG_QUIET;
};

void deliver(int level, std::string const& line) {
    LogSeverity const severity = level <= AV_LOG_ERROR     ? LogSeverity_Error
                                 : level <= AV_LOG_WARNING ? LogSeverity_Warning
                                                           : LogSeverity_Info;
    route().deliver(
        [&] {
            if (level <= AV_LOG_ERROR) std::fprintf(stderr, "%s\n", line.c_str());
        },
        severity, line.c_str());
}

void onFfmpegLog(void* avcl, int level, char const* fmt, va_list args) {
    // Debug and trace lines are many and useful to nobody here: not even formatted.
    if (level > AV_LOG_VERBOSE) return;
    thread_local PendingLine pending;
    char piece[1024];
    av_log_format_line2(avcl, level, fmt, args, piece, sizeof piece, &pending.prefix);
    if (pending.text.empty() || level < pending.level) pending.level = level;
    pending.text += piece;
    size_t end;
    while ((end = pending.text.find('\n')) != std::string::npos) {
        std::string line = pending.text.substr(0, end);
        pending.text.erase(0, end + 1);
        if (!line.empty()) deliver(pending.level, line);
        pending.level = pending.text.empty() ? AV_LOG_QUIET : level;
    }
}

// Installed when the library is loaded: from then on no FFmpeg line reaches the
// terminal unless it is an error and no handler is installed.
[[maybe_unused]] int const installed = [] {
    av_log_set_callback(onFfmpegLog);
    return 1;
}();

}  // namespace

void setLogHandler(LogHandler handler, void* opaque) { route().install(handler, opaque); }

}  // namespace ff
