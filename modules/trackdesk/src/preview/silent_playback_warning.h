#pragma once
// Playback without sound is worth a line in the log (at the default level):
// the user hears nothing and the log says which device did not open.

namespace trackdesk {

// Logs once per run.
void warnSilentPlayback();

}  // namespace trackdesk
