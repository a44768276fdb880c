#pragma once
// The geometry of a clip's box on the project monitor, in pixels of the
// project's frame: where its corner, edge and rotation handles are, which of
// them is under a point, and the transform a drag of one of them makes.
// A drag is always worked out from the transform at its press, so it never
// drifts however many moves it takes.
#include <QPointF>
#include <array>

#include "orxt/compositing.h"

namespace trackdesk {

enum class BoxHandle {
    None,
    Move,  // inside the box
    TopLeft,
    Top,
    TopRight,
    Right,
    BottomRight,
    Bottom,
    BottomLeft,
    Left,
    Rotate,
};

struct BoxGeometry {
    QPointF centre;
    double width = 0;  // before the rotation
    double height = 0;
    double rotation = 0;  // degrees clockwise
};

BoxGeometry boxOf(const orxt::Transform& t, int frameWidth, int frameHeight);
// The box's corners, clockwise from the top left, turned with it.
std::array<QPointF, 4> boxCorners(const BoxGeometry& box);
// A handle's place; the rotation handle stands `rotateReach` above the top edge.
QPointF handlePoint(const BoxGeometry& box, BoxHandle handle, double rotateReach);
// The handle within `reach` of the point (the rotation handle, then corners,
// then edges), Move inside the box, None elsewhere.
BoxHandle handleAt(const BoxGeometry& box, QPointF point, double reach, double rotateReach);

struct DragOptions {
    bool keepAspect = false;    // corners: the box keeps its width to height
    bool snapRotation = false;  // the rotation in steps of kRotationStep
};
constexpr double kRotationStep = 15;
// The smallest box a resize leaves, in frame pixels a side.
constexpr double kMinimumSide = 4;

// The transform `start` becomes when `handle` is dragged from `from` to `to`
// (frame pixels); the fields a handle does not move are kept as they were.
orxt::Transform dragged(const orxt::Transform& start, BoxHandle handle, QPointF from, QPointF to,
                        int frameWidth, int frameHeight, DragOptions options);

}  // namespace trackdesk
