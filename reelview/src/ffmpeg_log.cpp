// FFmpeg's log lines go to the module host's log: warnings and errors at
// level 2, the rest at level 5. Installed when the library is loaded; before
// the host is up, errors go to standard error as they would without us.

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "ff/log.h"
#include "mh/library_log.h"

MH_DECLARE_SLOT()

namespace orxa {

namespace {

// What probing a file says about its streams ("Could not find codec
// parameters for stream 1 ... unknown codec", and the advice after it) is
// said again by every reader that opens the file (the preview, the timeline's
// pictures and cut points): a warning the first time, a detail after that.
bool repeatedProbeNote(const char* line) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    const std::string text(line ? line : "");
    if (text.find("Could not find codec parameters for stream") == std::string::npos &&
        text.find("Consider increasing the value for the 'analyzeduration'") == std::string::npos)
        return false;
    // Without the "[avi @ 0x...]" of the context, which differs between opens.
    const size_t at = text.find(" @ 0x");
    const size_t close = at == std::string::npos ? at : text.find("] ", at);
    const std::string key = close == std::string::npos ? text : text.substr(close + 2);
    constexpr size_t kMaxKept = 256;
    std::lock_guard<std::mutex> lock(mutex);
    if (seen.count(key)) return true;
    if (seen.size() < kMaxKept) seen.insert(key);
    return false;
}

void toHostLog(ff::LogSeverity severity, const char* line, void*) {
    const bool warning = severity <= ff::LogSeverity_Warning && !repeatedProbeNote(line);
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
