#pragma once
// The command console's commands on the timeline screen, for tests and
// benchmarks. Positions are pixels of the timeline widget, as its state gives
// the clips' boxes:
//   "trackdesk.timelineView"  -> "key=value" texts: rows, clips, pixelsPerFrame,
//                                scroll, playhead, selection (ids), thumbnails
//                                (made so far), waiting (pictures and outlines
//                                not made yet), offline (clips), place (the
//                                widget in the window, x,y,width,height),
//                                tracks (the area of the tracks in it),
//                                row.<n>=<kind>:<clip ids> from the top, and
//                                clip.<id>=x,y,width,height for each clip,
//                                transition.<id of the clip before>=x,y,w,h,
//                                selectedTransition (that id, 0: none),
//                                hide.<row>=<0|1>:x,y,w,h (a video row's eye)
//   "trackdesk.timelineMouse" click <x> <y> [ctrl|shift] |
//                             drag <x1> <y1> <x2> <y2> [ctrl|shift]: the left
//                             button as a hand moves it (real Qt events)
//   "trackdesk.timelineMenu"  <x> <y> [entry]: the context menu's entries
//                             there, or the entry named run -> true when it was
//   "trackdesk.timelineDrop"  <x> <y> <file>: the file dropped there, as from
//                             the media panel -> true when it went in

#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

namespace trackdesk {

class TimelineView;

// timeline: the timeline on show, null while there is none (the commands
// answer an empty list then, and when invoked off the GUI thread).
void addTimelineCommands(mh::Commands* commands, std::function<TimelineView*()> timeline);
void removeTimelineCommands(mh::Interface* host);

}  // namespace trackdesk
