#pragma once
// The command console's commands for recording takes (tests and scripts):
//   "dubbing.record" [<count-in s>] [punch <track> <in frame> <out frame>]
//                    -> true, or the reason it cannot start
//   "dubbing.stop"   -> true once the take is placed, or the reason
//   "dubbing.state"  -> "key=value" texts: state, countIn, takes, message,
//                       and of the last take file, track, startSample,
//                       frames, rate, latencyUs, firstFrameNs,
//                       startRequestedNs, startAcknowledgedNs, playFromSample,
//                       playStartedNs (ns of the steady clock)
//   "dubbing.duck"   <track> voice|music|none [<dB> [<ramp ms>]] -> true, or
//                    why not: the music drops by <dB> (12) under the voice
//   "dubbing.dialog" [<png path>] -> the record dialog shown (and grabbed)
#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

class QWidget;

namespace trackdesk {

class DubbingSession;

// dubbing: the session of the editor on show (null while there is none);
// dialogParent: where the record dialog opens.
void addDubbingCommands(mh::Commands* commands, std::function<DubbingSession*()> dubbing,
                        std::function<QWidget*()> dialogParent);
void removeDubbingCommands(mh::Interface* host);

}  // namespace trackdesk
