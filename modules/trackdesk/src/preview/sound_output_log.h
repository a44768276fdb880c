#pragma once
// The sound output's own lines (pcmsink: the device opened or closed, it
// failed) in the host's log instead of on the terminal.

namespace trackdesk {

// On: every later line goes to the log, failures as warnings (level 2), the
// rest as details (level 5). Off: back to the terminal.
void logSoundOutputLines(bool on);

}  // namespace trackdesk
