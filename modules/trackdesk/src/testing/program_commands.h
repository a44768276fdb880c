#pragma once
// The command console's commands on the project monitor, for tests and
// benchmarks:
//   "trackdesk.program.open"   <.otio path>: opens the project in the session
//                              and shows the "Project" preview; "ok" or why not
//   "trackdesk.program.state"  -> "key=value": playing, position, shown (the
//                              frame on screen), frames, fps, prepared (readers
//                              made ready ahead of a cut), projectShown, error,
//                              picture (x,y,width,height: where the picture
//                              is drawn in the monitor, as grab has it),
//                              handles (the clip whose box is drawn, 0: none),
//                              pictures (taken from the preview while paused)
//   "trackdesk.program.shownFrames" -> the frames of the current (or last)
//                              playback as they reached the screen,
//                              "<project frame>:<ns of the steady clock>"
//   "trackdesk.program.play", "trackdesk.program.pause",
//   "trackdesk.program.seek"   <project frame>
//   "trackdesk.program.grab"   <png path>: the monitor as it is on screen
//   "trackdesk.program.mouse"  press|move|release <x> <y> [shift] [ctrl]: the
//                              left button as a hand moves it (real Qt events)
//                              at that pixel of the project's frame
// Keys go through "trackdesk.key", as for the source view.
#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

namespace trackdesk {

class ProgramMonitor;
class Workspace;

void addProgramCommands(mh::Commands* commands, std::function<Workspace*()> workspace,
                        std::function<ProgramMonitor*()> monitor);
void removeProgramCommands(mh::Interface* host);

}  // namespace trackdesk
