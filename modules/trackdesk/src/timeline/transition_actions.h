#pragma once
// Transitions made and changed on the timeline screen: where one is drawn
// and hit, the cut a key means, and the edits (added at a cut by key or
// menu, its kind or length changed), each at most as long as the clips'
// media allows beyond the cut, with a word for the status bar when shorter.

#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

#include "orxt/project.h"
#include "timeline_layout.h"

namespace trackdesk {

class ProjectSession;
class TimelineScale;

// Narrowest a transition is drawn and hit, in pixels, however short.
constexpr double kMinTransitionWidth = 10.0;

// Its box in the track area (y from the top of the first row): over its
// frames, in the lower half of the row (the upper half stays the clips',
// for their edges at the cut).
QRectF transitionRect(const TrackRow& row, const TransitionBox& box, const TimelineScale& scale);

// The clip before the cut nearest `frame`, within `tolerance` frames, where
// two clips meet on a row: video rows first, from the top, then audio rows.
std::optional<orxt::ClipId> cutNear(const TimelineLayout& layout, int64_t frame, int64_t tolerance);
// The clip before the cut nearest `frame` on one row, next to the clip there.
std::optional<orxt::ClipId> cutBeside(const TimelineLayout& layout, size_t row, int64_t frame);

// A second of the project's frames.
int64_t defaultTransitionFrames(const orxt::Project& project);

// A transition of `frames` (fewer when the media has not the room) on the
// cut after `before`, in place of one there; `note` gets what the status
// bar says when it came out shorter.
orxt::Status addTransitionAt(ProjectSession& session, orxt::ClipId before, int64_t frames,
                             orxt::TransitionKind kind, orxt::WipeDirection direction,
                             QString* note);
// Its length, likewise clamped (a drag of its edge: one undo step until endDrag()).
orxt::Status resizeTransition(ProjectSession& session, orxt::ClipId before, int64_t frames,
                              QString* note);

}  // namespace trackdesk
