/*
 * Passes diagnostic lines from the orxa sound output to the host's log, failures at warning level
 * and others at detail level.
 */
#include "sound_output_log.h"

#include <cstdio>
#include <string>

#include "mh/interface.h"
#include "pcmsink/diagnostics.h"

MH_DECLARE_SLOT()

namespace trackdesk {
namespace {

constexpr int kWarningLevel = 2;
constexpr int kDetailLevel = 5;

void toHostLog(orxa::DiagnosticKind kind, const char* line, void*) {
    // Without a host logger, the line goes to stderr unchanged.
    if (!mh_iface || !mh_iface->logger) {
        std::fputs(line, stderr);
        return;
    }
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    MH_LOG(kind == orxa::DiagnosticKind::Failure ? kWarningLevel : kDetailLevel, "pcmsink: %s",
           text.c_str());
}

}  // namespace

// A null sink switches the forwarding off.
void logSoundOutputLines(bool on) { orxa::setDiagnosticSink(on ? &toHostLog : nullptr, nullptr); }

}  // namespace trackdesk
