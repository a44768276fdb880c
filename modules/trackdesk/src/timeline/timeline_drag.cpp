/*
 * Turns pointer presses, moves and releases into edits of the project. A press finds what lies
 * under the pointer and fixes the mode, which decides what each later move does. Trims and
 * transition resizes edit the project during the drag, while a clip move only updates an outline
 * that is placed on release. Positions are worked out from the clip as it was at the press, kept
 * in hit_, because the layout may change under a running drag. Refusals go to the report callback.
 */
#include "timeline_drag.h"

#include <algorithm>
#include <cmath>

#include "orxt/snapping.h"
#include "project_session.h"
#include "timeline_layout.h"
#include "timeline_scale.h"
#include "transition_actions.h"

namespace trackdesk {

TimelineDrag::TimelineDrag(ProjectSession& session, const TimelineLayout& layout,
                           const TimelineScale& scale, Report report)
    : session_(session), layout_(layout), scale_(scale), report_(std::move(report)) {}

// Finds the clip under the pointer and which edge, if any, is within reach; an edge wins over the
// body, even that of a neighbouring clip. Rows of kind Other give no hit.
std::optional<TimelineDrag::Hit> TimelineDrag::hitAt(QPointF at) const {
    if (at.y() < 0) return std::nullopt;
    const auto row = layout_.rowAt(static_cast<int>(std::floor(at.y())));
    if (!row || layout_.rows()[*row].kind == orxt::TrackKind::Other) return std::nullopt;
    // An edge first: the pointer may be a few pixels outside the clip.
    const int64_t first = scale_.frameAt(at.x() - kEdgeReach);
    // The search is widened by the reach on both sides, so a clip that ends just left of the
    // pointer is still looked at.
    const int64_t last = scale_.frameAt(at.x() + kEdgeReach) + 1;
    const auto [from, to] = layout_.clipsBetween(*row, first, last);
    std::optional<Hit> inside;
    double nearest = kEdgeReach + 1.0;
    std::optional<Hit> edge;
    for (size_t i = from; i < to; ++i) {
        const ClipBox& box = layout_.rows()[*row].clips[i];
        Hit hit{*row, box.id, box.start, box.end, Edge::None};
        const double left = scale_.xAt(box.start), right = scale_.xAt(box.end);
        if (at.x() >= left && at.x() < right) inside = hit;
        // A clip too narrow for two edges and a body is only moved.
        if (right - left < 3 * kEdgeReach) continue;
        for (auto [x, side] : {std::pair{left, Edge::In}, std::pair{right, Edge::Out}}) {
            const double d = std::abs(at.x() - x);
            // The strict comparison settles ties: where two clips touch, both edges are equally
            // far and the earlier clip's Out edge is kept, if that clip is wide enough.
            if (d <= kEdgeReach && d < nearest) {
                nearest = d;
                edge = hit;
                edge->edge = side;
            }
        }
    }
    return edge ? edge : inside;
}

// Asks in the same order as press, so the pointer's shape agrees with what a press would do: over
// a transition's body this is false even if a clip's edge lies beneath.
bool TimelineDrag::overEdge(QPointF at) const {
    if (const auto t = transitionAt(at)) return t->edge;
    const auto hit = hitAt(at);
    return hit && hit->edge != Edge::None;
}

// The box is widened sideways by the edge reach, so an edge can be caught from just outside.
// Outside a box narrower than 15 pixels nothing is hit, as it has no edges to catch.
std::optional<TimelineDrag::TransitionHit> TimelineDrag::transitionAt(QPointF at) const {
    if (at.y() < 0) return std::nullopt;
    const auto row = layout_.rowAt(static_cast<int>(std::floor(at.y())));
    if (!row) return std::nullopt;
    const TrackRow& r = layout_.rows()[*row];
    for (const TransitionBox& box : r.transitions) {
        const QRectF rect = transitionRect(r, box, scale_);
        if (!rect.adjusted(-kEdgeReach, 0, kEdgeReach, 0).contains(at)) continue;
        // A box too narrow for two edges and a body is only selected.
        const bool edge =
            rect.width() >= 3 * kEdgeReach && (std::abs(at.x() - rect.left()) <= kEdgeReach ||
                                               std::abs(at.x() - rect.right()) <= kEdgeReach);
        if (edge || rect.contains(at)) return TransitionHit{*row, box, edge};
    }
    return std::nullopt;
}

// At least one frame, so snapping still has some reach at a zoom where 8 pixels are less than a
// frame.
int64_t TimelineDrag::snapTolerance() const {
    return std::max<int64_t>(1, scale_.framesIn(kSnapReach));
}

// Works on the whole linked group. With Ctrl, the pressed clip's own state decides for all: if it
// was selected the group leaves the selection, otherwise its missing members join. Without Ctrl,
// pressing a selected clip leaves the selection alone, and pressing another replaces it with that
// clip's group.
void TimelineDrag::select(orxt::ClipId clip, Qt::KeyboardModifiers modifiers) {
    const auto group = session_.project().linkedGroup(clip);
    std::vector<orxt::ClipId> selection = session_.selection();
    const bool selected = std::find(selection.begin(), selection.end(), clip) != selection.end();
    if (modifiers & Qt::ControlModifier) {
        for (orxt::ClipId id : group) {
            auto found = std::find(selection.begin(), selection.end(), id);
            if (selected && found != selection.end()) selection.erase(found);
            if (!selected && found == selection.end()) selection.push_back(id);
        }
    } else if (!selected) {
        selection = group;
    }
    session_.setSelection(std::move(selection));
}

void TimelineDrag::press(QPointF at, Qt::KeyboardModifiers modifiers) {
    pressAt_ = at;
    applied_ = 0;
    // The ruler comes first and returns early, so moving the playhead leaves the selected clips
    // and transition as they are.
    if (at.y() < 0) {
        mode_ = Mode::Playhead;
        session_.setPlayhead(scale_.frameAt(at.x()));
        return;
    }
    selectedTransition_ = 0;
    // Transitions are asked before clips because they lie over them; otherwise the clip beneath
    // would take the press. A press on the body only selects, so its mode is None and later moves
    // do nothing.
    if (const auto t = transitionAt(at)) {
        selectedTransition_ = t->box.before;
        session_.setSelection({});
        session_.editor().endDrag();
        transitionCut_ = t->box.cut;
        mode_ = t->edge ? Mode::TransitionEdge : Mode::None;
        return;
    }
    const auto hit = hitAt(at);
    if (!hit) {
        mode_ = Mode::None;
        if (!(modifiers & Qt::ControlModifier)) session_.setSelection({});
        return;
    }
    hit_ = *hit;
    select(hit->clip, modifiers);
    // Closes any drag still open in the editor, so the trims that follow do not join an earlier
    // undo step.
    session_.editor().endDrag();
    mode_ = hit->edge == Edge::In    ? Mode::TrimIn
            : hit->edge == Edge::Out ? Mode::TrimOut
                                     : Mode::Press;
}

void TimelineDrag::move(QPointF at, Qt::KeyboardModifiers modifiers) {
    const bool snap = !(modifiers & Qt::ShiftModifier);
    switch (mode_) {
        case Mode::None:
            return;
        case Mode::Playhead:
            session_.setPlayhead(scale_.frameAt(at.x()));
            return;
        case Mode::TrimIn:
        case Mode::TrimOut:
            trimTo(at.x(), snap);
            return;
        case Mode::TransitionEdge:
            resizeTransitionTo(at.x());
            return;
        case Mode::Press:
            // Both directions must stay under the threshold for the press to remain a click. Once
            // the mode is Move it stays so, even if the pointer comes back to where it started.
            if (std::abs(at.x() - pressAt_.x()) < kMoveThreshold &&
                std::abs(at.y() - pressAt_.y()) < kMoveThreshold)
                return;
            mode_ = Mode::Move;
            [[fallthrough]];
        case Mode::Move:
            moveTo(at, snap);
            return;
    }
}

// Moves the grabbed edge to the pointer by sending the editor only the difference from what this
// drag has already applied. If the edge was at frame 100, is wanted at 110 and has moved 4, the
// trim is 6 frames; moving the pointer back gives a negative difference.
void TimelineDrag::trimTo(double x, bool snap) {
    const int64_t edge = mode_ == Mode::TrimIn ? hit_.start : hit_.end;
    // Measured from the press each time, not from the last result, so snapping does not build up
    // and the edge can leave a snap point again.
    int64_t wanted = edge + scale_.framesIn(x - pressAt_.x());
    if (snap) {
        orxt::SnapOptions options;
        options.toleranceFrames = snapTolerance();
        options.playhead = session_.playhead();
        options.ignore = hit_.clip;
        wanted = orxt::snapFrame(session_.project(), wanted, options);
    }
    const int64_t delta = wanted - edge - applied_;
    if (delta == 0) return;
    const orxt::ClipId clip = hit_.clip;
    const bool in = mode_ == Mode::TrimIn;
    auto trim = [&](int64_t frames) {
        return session_.edit(
            [&](orxt::Editor& e) { return in ? e.trimIn(clip, frames) : e.trimOut(clip, frames); });
    };
    orxt::Status status = trim(delta);
    if (status) {
        applied_ += delta;
        return;
    }
    // Past the media or into a neighbour: as far as the clip can go, found by
    // halving. What is left always fails (a trim's reach is one limit each way).
    int64_t remaining = delta;
    // With 6 frames wanted and room for 4, the trim of 3 succeeds, then 1 of the remaining 3;
    // another 1 fails, the step becomes 0 and the edge has moved 4. Division rounds towards zero,
    // so negative trims end the same way.
    for (int64_t step = remaining / 2; step != 0;) {
        if (trim(step)) {
            applied_ += step;
            remaining -= step;
            step = remaining / 2;
        } else {
            step /= 2;
        }
    }
    report_(status.message());
}

// With the cut at frame 100 and the pointer at 112 the length becomes 24. The present length is
// read from the layout, and nothing is edited when it already matches; a pointer on the cut asks
// for 0, which is compared as 1.
void TimelineDrag::resizeTransitionTo(double x) {
    // Centred on the cut: an edge as far from it as the pointer, the other alike.
    const int64_t frames = 2 * std::abs(scale_.frameAt(x) - transitionCut_);
    const auto now = layout_.findTransition(selectedTransition_);
    if (!now || now->second.end - now->second.start == std::max<int64_t>(1, frames)) return;
    QString note;
    const orxt::Status status = resizeTransition(session_, selectedTransition_, frames, &note);
    if (!status)
        report_(status.message());
    else if (!note.isEmpty())
        report_(note);
}

// Only works out the outline; the project is untouched until drop. The start never goes below zero
// before snapping, and over a row of another kind, or no row, the outline stays on the clip's own
// row.
void TimelineDrag::moveTo(QPointF at, bool snap) {
    const int64_t length = hit_.end - hit_.start;
    int64_t start = std::max<int64_t>(0, hit_.start + scale_.framesIn(at.x() - pressAt_.x()));
    if (snap) {
        orxt::SnapOptions options;
        options.toleranceFrames = snapTolerance();
        options.playhead = session_.playhead();
        options.ignore = hit_.clip;
        start = orxt::snapClipStart(session_.project(), start, length, options);
    }
    size_t row = hit_.row;
    if (const auto over = layout_.rowAt(static_cast<int>(std::floor(at.y())));
        over && layout_.rows()[*over].kind == layout_.rows()[hit_.row].kind)
        row = *over;
    outline_ = MoveOutline{row, start, length};
}

void TimelineDrag::release(QPointF at, Qt::KeyboardModifiers modifiers) {
    // The last position is handled as a move first, which may itself turn a press into a move, so
    // the mode must be read after it. The mode is cleared before drop, so active() is already
    // false while the edit runs.
    move(at, modifiers);
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::TrimIn || mode == Mode::TrimOut || mode == Mode::TransitionEdge)
        session_.editor().endDrag();
    if (mode == Mode::Move) drop();
}

void TimelineDrag::drop() {
    const size_t track = layout_.rows()[outline_.row].track;
    // Back where it began: no edit, so no undo step and no message.
    if (outline_.row == hit_.row && outline_.start == hit_.start) return;
    const orxt::ClipId clip = hit_.clip;
    const int64_t start = outline_.start;
    orxt::Status status =
        session_.edit([&](orxt::Editor& e) { return e.move(clip, track, start); });
    // No room there on its own track: over a neighbour's end, the overlap
    // becomes a transition instead of one clip covering the other.
    if (!status && outline_.row == hit_.row)
        status = session_.edit([&](orxt::Editor& e) {
            return e.overlapMove(clip, start, orxt::TransitionKind::Dissolve);
        });
    session_.editor().endDrag();
    if (!status) report_(status.message());
}

std::optional<MoveOutline> TimelineDrag::outline() const {
    if (mode_ != Mode::Move) return std::nullopt;
    return outline_;
}

}  // namespace trackdesk
