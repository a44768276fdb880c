// FFmpeg's log lines go to the module host's log: warnings and errors at
// level 2, the rest at level 5. Installed when the library is loaded; before
// the host is up, errors go to standard error as they would without us.

#include <cstdio>

#include "ff/log.h"
#include "mh/interface.h"

MH_DECLARE_SLOT()

namespace orxa {

namespace {

constexpr int kWarningLevel = 2;
constexpr int kDetailLevel = 5;

void toHostLog(ff::LogSeverity severity, const char* line, void*) {
    if (!mh_iface || !mh_iface->logger) {
        if (severity == ff::LogSeverity_Error) std::fprintf(stderr, "%s\n", line);
        return;
    }
    const int level = severity <= ff::LogSeverity_Warning ? kWarningLevel : kDetailLevel;
    MH_LOG(level, "ffmpeg: %s", line);
}

[[maybe_unused]] const int installed = [] {
    ff::setLogHandler(toHostLog, nullptr);
    return 1;
}();

}  // namespace

}  // namespace orxa
