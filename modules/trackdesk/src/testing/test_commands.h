#pragma once
// The command console's commands for tests and benchmarks, on the editor on
// show through its probe:
//   "trackdesk.state"   -> "key=value" texts (EditorProbe::state)
// Input as a person gives it (real Qt events, see input_driver.h):
//   "trackdesk.key"      <keys>, e.g. "Shift+Left", "K+J"
//                        hold <keys> <repeats> <interval ms> (held down while
//                        the keyboard repeats it)
//   "trackdesk.timeline" press|move|release|click|hover <fraction of the width>
//                        sweep <from> <to> <moves> <interval ms> (a whole drag)
//   "trackdesk.wheel"    timeline|picture <notches> [<ms between notches>]
//   "trackdesk.clickTime"
//   "trackdesk.pointer"  <x> <y>: the pointer moved there (fractions of the editor)
//   "trackdesk.shownFrames" -> the frames of the current (or last) playback and
//                        when each reached the screen, "<frame index>:<ns of
//                        the steady clock>" (EditorProbe::shownFrames)
//   "trackdesk.pictures" [clear] -> the pictures position changes by hand
//                        brought, "frameMs:exact:requestedMs:latencyMs"
//                        (EditorProbe::pictureLog)

#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

namespace trackdesk {

class EditorProbe;

// probe: the probe of the editor on show, null while there is none. The
// commands answer an empty list then, and when invoked off the GUI thread.
void addTestCommands(mh::Commands* commands, std::function<EditorProbe*()> probe);
void removeTestCommands(mh::Interface* host);

}  // namespace trackdesk
