/*
 * Builds the context menu's entries for a point and ties each to the edit it runs. A transition
 * under the point wins over the clips beneath it and gives the kinds to change to, plus its
 * removal; otherwise the cut beside the point gives the transitions to add. Adding and changing
 * both go through addAndReport(), which edits the view's session and reports through the view. An
 * empty list means there is nothing to offer.
 */
#include "timeline_menu.h"

#include <cmath>

#include "project_session.h"
#include "texts.h"
#include "timeline_drag.h"
#include "timeline_view.h"
#include "transition_actions.h"

namespace trackdesk {
namespace {

using orxt::TransitionKind;
using orxt::WipeDirection;

// Copied whole into the entries' closures; the two pointers stay good because they point at string
// literals.
struct Choice {
    const char* text;
    const char* id;
    TransitionKind kind;
    WipeDirection direction;
};

const Choice kAdd[] = {
    {"Add dissolve", "add_dissolve", TransitionKind::Dissolve, WipeDirection::LeftToRight},
    {"Add fade through black", "add_fade_black", TransitionKind::FadeBlack,
     WipeDirection::LeftToRight},
    {"Add wipe", "add_wipe", TransitionKind::Wipe, WipeDirection::LeftToRight},
};

const Choice kChange[] = {
    {"Dissolve", "dissolve", TransitionKind::Dissolve, WipeDirection::LeftToRight},
    {"Fade through black", "fade_black", TransitionKind::FadeBlack, WipeDirection::LeftToRight},
    {"Wipe from the left", "wipe_left", TransitionKind::Wipe, WipeDirection::LeftToRight},
    {"Wipe from the right", "wipe_right", TransitionKind::Wipe, WipeDirection::RightToLeft},
    {"Wipe from the top", "wipe_top", TransitionKind::Wipe, WipeDirection::TopToBottom},
    {"Wipe from the bottom", "wipe_bottom", TransitionKind::Wipe, WipeDirection::BottomToTop},
};

// Runs the edit and tells the status bar what came of it.
void addAndReport(TimelineView& view, orxt::ClipId before, int64_t frames, const Choice& c) {
    // On success the note may still hold something worth telling, so it is looked at once failure
    // is ruled out.
    QString note;
    const orxt::Status s =
        addTransitionAt(view.session(), before, frames, c.kind, c.direction, &note);
    if (!s)
        view.report(s.message());
    else if (!note.isEmpty())
        view.report(note);
}

}  // namespace

std::vector<TimelineMenuEntry> timelineMenuAt(TimelineView& view, QPointF at) {
    std::vector<TimelineMenuEntry> entries;
    const QPointF inArea = view.trackPoint(at);
    // Entries run after this function has returned, so they capture this pointer and plain values
    // by copy. The view must outlive them.
    TimelineView* v = &view;
    if (const auto t = view.drag().transitionAt(inArea)) {
        const orxt::ClipId before = t->box.before;
        // Changing the kind keeps the length: a box over frames 40 to 64 is set again with 24
        // frames.
        const int64_t frames = t->box.end - t->box.start;
        for (const Choice& c : kChange)
            entries.push_back({translated(c.text, c.id),
                               [v, before, frames, c] { addAndReport(*v, before, frames, c); }});
        entries.push_back({translated("Remove transition", "remove_transition"), [v, before] {
                               const orxt::Status s = v->session().edit(
                                   [&](orxt::Editor& e) { return e.removeTransition(before); });
                               if (!s) v->report(s.message());
                           }});
        return entries;
    }
    // Negative y is the ruler and negative x the headers, where no clip lies.
    if (inArea.y() < 0 || inArea.x() < 0) return entries;
    const auto row = view.layout().rowAt(static_cast<int>(std::floor(inArea.y())));
    if (!row) return entries;
    const auto before = cutBeside(view.layout(), *row, view.scale().frameAt(inArea.x()));
    if (!before) return entries;
    const orxt::ClipId clip = *before;
    const int64_t frames = defaultTransitionFrames(view.session().project());
    for (const Choice& c : kAdd)
        entries.push_back({translated(c.text, c.id),
                           [v, clip, frames, c] { addAndReport(*v, clip, frames, c); }});
    return entries;
}

}  // namespace trackdesk
