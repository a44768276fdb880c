#include "ffmpeg_log.h"

#include <cstdarg>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "mh/interface.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// FFmpeg's errors and warnings are details for us: the module reports what
// they mean for the user on its own (level 2).
int hostLevel(int ffmpegLevel) { return ffmpegLevel <= AV_LOG_ERROR ? 4 : 5; }

void toHost(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING || !mh_iface) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    if (n > 0) MH_LOG_AT(hostLevel(level), "ffmpeg", 0, "%s", line);
}

}  // namespace

void routeFfmpegLogToHost() { av_log_set_callback(&toHost); }

void silenceFfmpegLog() {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(&av_log_default_callback);
}

}  // namespace trackdesk
