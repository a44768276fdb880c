#pragma once
// The command console's commands on the project, for tests and benchmarks:
//   "trackdesk.project" -> "key=value" texts: path, dirty, tracks, clips,
//                          duration (frames), playhead, rate, size,
//                          selection, undo, redo, autosave, offline (clips
//                          whose file is not there), question (the text of
//                          the question on show), message (the status bar's
//                          last word on the project)
//   "trackdesk.clips"   -> one text per clip, track by track:
//                          "<track>:<id>:<start>:<duration>:<source start>:<link>:<name>"
//                          in the track's units (frames or samples)
//   "trackdesk.edit"    <edit> -> "ok", or why the edit was refused:
//                          add <file> (at the end, picture and sound linked),
//                          trimIn|trimOut <clip id> <frames>, split <clip id> <frame>,
//                          lift|ripple <clip id>..., move <clip id> <track> <frame>,
//                          undo, redo, playhead <frame>, select <clip id>...
//   "trackdesk.answer"  save|discard|cancel|yes|no -> true when the question
//                          on show had that button and it was clicked

#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

namespace trackdesk {

class ProjectActions;
class Workspace;

// Both null while there is no editor: the commands answer an empty list then.
void addProjectCommands(mh::Commands* commands, std::function<Workspace*()> workspace,
                        std::function<ProjectActions*()> actions);
void removeProjectCommands(mh::Interface* host);

}  // namespace trackdesk
