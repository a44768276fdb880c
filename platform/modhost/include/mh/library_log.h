#pragma once
// A library's diagnostic line (FFmpeg's, pcmsink's) written into the host
// log. The adapters that install themselves as a library's sink all do this.

#include <string>

#include "mh/interface.h"

namespace mh {

// Levels of library lines: warnings and failures, and the rest.
constexpr int kLibraryWarningLevel = 2;
constexpr int kLibraryDetailLevel = 5;

// Logs `line` as "<library>: <line>" (trailing line feeds dropped) at the
// level for its kind, from `source` and `sourceLine` (the adapter's own file,
// so that readers can tell a library's lines from the caller's). False while
// the host is not up: the caller then writes the line where it would go
// without a host.
inline bool logLibraryLine(Interface* host, const char* source, int sourceLine, const char* library,
                           bool warning, const char* line) {
    if (host == nullptr || host->logger == nullptr) return false;
    std::string text(line != nullptr ? line : "");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    host->logger->log(warning ? kLibraryWarningLevel : kLibraryDetailLevel, "mh", source,
                      sourceLine, "\"%s: %s\"\n", library, text.c_str());
    return true;
}

}  // namespace mh
