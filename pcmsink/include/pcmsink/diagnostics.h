#pragma once
// Where the library's diagnostic lines go. Without a sink every line is
// written to standard error and flushed at once (the first line of a failed
// device open to standard output). A host with a log of its own installs a
// sink and receives the same lines there instead, so that nothing reaches
// its terminal.

#include "pcmsink/export.h"

namespace orxa {

enum class DiagnosticKind : int {
    // The device opened or closed, the fill thread ended, a packet was dropped.
    Event = 0,
    // The device or the memory failed: playback does not start or stops.
    Failure = 1,
};

// One line exactly as the terminal would show it, line feed included. Called
// on whatever thread writes the line (the device's callback thread among
// them), never for two lines at once.
using DiagnosticSink = void (*)(DiagnosticKind kind, const char* line, void* opaque);

// Sends every later line to sink; null sends them to the terminal again. After
// the call returns the previous sink is not running and is not called again.
// Thread-safe.
PCMSINK_EXPORT void setDiagnosticSink(DiagnosticSink sink, void* opaque);

}  // namespace orxa
