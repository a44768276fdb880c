/*
 * Passes the host's sink and opaque pointer on to install_diagnostic_sink.
 */
#include "pcmsink/diagnostics.h"

#include "diagnostic_line.h"

namespace orxa {

void setDiagnosticSink(DiagnosticSink sink, void* opaque) { install_diagnostic_sink(sink, opaque); }

}  // namespace orxa
