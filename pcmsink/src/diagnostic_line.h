#pragma once
// The library's diagnostics: printf-style lines, each handed whole to the
// host's sink or, without one, written to the terminal and flushed at once
// so that they interleave correctly with other output.

#include "pcmsink/diagnostics.h"

void stderr_line(orxa::DiagnosticKind kind, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same for the rare line that belongs on standard output.
void stdout_line(orxa::DiagnosticKind kind, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// setDiagnosticSink's work, inside the library's core.
void install_diagnostic_sink(orxa::DiagnosticSink sink, void* opaque);
