// FFmpeg's log lines go to the module host's log: warnings and errors at
// level 2, the rest at level 5. Installed when the library is loaded; before
// the host is up, errors go to standard error as they would without us.

#include <cstdio>

#include "ff/log.h"
#include "mh/library_log.h"

MH_DECLARE_SLOT()

namespace orxa {

namespace {

void toHostLog(ff::LogSeverity severity, const char* line, void*) {
    const bool warning = severity <= ff::LogSeverity_Warning;
    if (!mh::logLibraryLine(mh_iface, MH_BASENAME_(__FILE__), __LINE__, "ffmpeg", warning, line) &&
        severity == ff::LogSeverity_Error) {
        std::fprintf(stderr, "%s\n", line);
    }
}

[[maybe_unused]] const int installed = [] {
    ff::setLogHandler(toHostLog, nullptr);
    return 1;
}();

}  // namespace

}  // namespace orxa
