#pragma once
// The timeline's context menu: on a clip next to a cut, transitions to add
// there; on a transition, its kind and a wipe's direction to change to, or
// taking it out. Entries are texts with what they do, so the command
// console can list and run them as the menu does.

#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

namespace trackdesk {

class TimelineView;

struct TimelineMenuEntry {
    QString text;
    std::function<void()> run;
};

// The entries for a click at `at` (the view's coordinates); none off clips.
std::vector<TimelineMenuEntry> timelineMenuAt(TimelineView& view, QPointF at);

}  // namespace trackdesk
