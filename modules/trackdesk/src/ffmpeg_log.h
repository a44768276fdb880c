#pragma once
// FFmpeg's own messages (damaged streams, missing headers, …) go into the
// module host's log as details instead of the terminal.

namespace trackdesk {

// Routes FFmpeg's messages into the host's log. Process-wide.
void routeFfmpegLogToHost();
// Before the module goes away: FFmpeg must not call into it any more, and
// its messages stay off the terminal.
void silenceFfmpegLog();

}  // namespace trackdesk
