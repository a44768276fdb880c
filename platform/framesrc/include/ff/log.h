#pragma once
// FFmpeg's own log lines, routed to the host instead of the terminal.

#include "ff/export.h"

namespace ff {

enum LogSeverity : int {
    LogSeverity_Error = 1,    // FFmpeg's fatal and error lines
    LogSeverity_Warning = 2,  // warnings, e.g. of a decoder recovering from damage
    LogSeverity_Info = 3,     // information and verbose detail
};

// Receives one complete line (no line feed) with its component prefix, e.g.
// "[h264 @ 0x55d0c2a0] mmco: unref short failure". Called on whatever thread
// FFmpeg logs from, never for two lines at once.
using LogHandler = void (*)(LogSeverity severity, char const* line, void* opaque);

// Installs the handler (null: none). Without a handler, error lines go to
// standard error and everything else is dropped. After the call returns, the
// previous handler is no longer running and is not called again. Thread-safe.
FF_API void setLogHandler(LogHandler handler, void* opaque);

}  // namespace ff
