/*
 * Routes the sound library's diagnostic lines through a callback into the host's log, with stderr
 * as the fallback.
 */
#include "sound_output_log.h"

#include <cstdio>

#include "mh/library_log.h"
#include "pcmsink/diagnostics.h"

MH_DECLARE_SLOT()

namespace trackdesk {
namespace {

void toHostLog(orxa::DiagnosticKind kind, const char* line, void*) {
    if (!mh::logLibraryLine(mh_iface, MH_BASENAME_(__FILE__), __LINE__, "pcmsink",
                            kind == orxa::DiagnosticKind::Failure, line)) {
        // Reached when the host's log did not take the line.
        std::fputs(line, stderr);
    }
}

}  // namespace

void logSoundOutputLines(bool on) { orxa::setDiagnosticSink(on ? &toHostLog : nullptr, nullptr); }

}  // namespace trackdesk
