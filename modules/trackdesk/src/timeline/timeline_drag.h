#pragma once
// What the pointer does on the timeline, from press to release: on the ruler
// it moves the playhead; on a clip's edge it trims the clip frame by frame as
// it goes (all of one drag one undo step); on a clip's body it selects the
// clip and, once dragged, moves it (shown as an outline, placed on release,
// on any track of its kind); elsewhere it clears the selection. Edges and
// clips snap onto cuts and the playhead unless Shift is held. A clip dropped
// over the end of its neighbour on the same track overlaps it into a
// transition of the overlap's length. On a transition (the lower half of
// the row over a cut) it selects the transition; on its edge it changes its
// length as it goes (one undo step).
//
// Positions are in the track area's coordinates: x from its left edge,
// y from the top of the first row (negative on the ruler).

#include <QPointF>
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

#include "orxt/project.h"
#include "timeline_layout.h"

namespace trackdesk {

class ProjectSession;
class TimelineLayout;
class TimelineScale;

// Where a clip being moved would go.
struct MoveOutline {
    size_t row = 0;
    int64_t start = 0;
    int64_t length = 0;
};

class TimelineDrag {
public:
    // Pointer travel before a press on a clip becomes a move.
    static constexpr double kMoveThreshold = 4.0;
    // How near an edge the pointer trims instead of moving, in pixels.
    static constexpr double kEdgeReach = 5.0;
    // How near a cut or the playhead an edge or clip snaps, in pixels.
    static constexpr double kSnapReach = 8.0;

    using Report = std::function<void(const QString&)>;
    TimelineDrag(ProjectSession& session, const TimelineLayout& layout, const TimelineScale& scale,
                 Report report);

    void press(QPointF at, Qt::KeyboardModifiers modifiers);
    void move(QPointF at, Qt::KeyboardModifiers modifiers);
    void release(QPointF at, Qt::KeyboardModifiers modifiers);
    bool active() const { return mode_ != Mode::None; }
    std::optional<MoveOutline> outline() const;
    // Whether the pointer there would trim (for its shape).
    bool overEdge(QPointF at) const;

    struct TransitionHit {
        size_t row = 0;
        TransitionBox box;
        bool edge = false;  // on its left or right edge
    };
    std::optional<TransitionHit> transitionAt(QPointF at) const;
    // The transition selected (named by the clip before it), 0 for none.
    orxt::ClipId selectedTransition() const { return selectedTransition_; }
    void selectTransition(orxt::ClipId before) { selectedTransition_ = before; }

private:
    enum class Mode { None, Playhead, TrimIn, TrimOut, Press, Move, TransitionEdge };
    enum class Edge { None, In, Out };

    struct Hit {
        size_t row = 0;
        orxt::ClipId clip = 0;
        int64_t start = 0, end = 0;
        Edge edge = Edge::None;
    };
    std::optional<Hit> hitAt(QPointF at) const;
    void select(orxt::ClipId clip, Qt::KeyboardModifiers modifiers);
    void trimTo(double x, bool snap);
    void moveTo(QPointF at, bool snap);
    void resizeTransitionTo(double x);
    void drop();
    int64_t snapTolerance() const;

    ProjectSession& session_;
    const TimelineLayout& layout_;
    const TimelineScale& scale_;
    Report report_;

    Mode mode_ = Mode::None;
    QPointF pressAt_;
    Hit hit_;
    int64_t applied_ = 0;  // frames the edge has moved so far in this drag
    MoveOutline outline_;
    orxt::ClipId selectedTransition_ = 0;
    int64_t transitionCut_ = 0;  // the cut of the transition whose edge is dragged
};

}  // namespace trackdesk
