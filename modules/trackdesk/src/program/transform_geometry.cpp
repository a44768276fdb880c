/*
 * Turns a clip's transform, kept as fractions of the frame, into a box in frame pixels, and a
 * mouse drag back into a new transform. Points go between the frame and the box's own axes through
 * toFrame and toBox, so hit tests and resizes can treat a turned box as an upright one. A drag
 * becomes a shift, a turn or a resize, and a resize goes back to fractions through withBox.
 * Nothing is kept between calls: the caller passes the transform and point of the press each time.
 */
#include "transform_geometry.h"

#include <QLineF>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace trackdesk {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The side of the box a handle pulls: -1 left or top, +1 right or bottom, 0 neither.
struct Pull {
    int x = 0;
    int y = 0;
};

Pull pullOf(BoxHandle handle) {
    switch (handle) {
        case BoxHandle::TopLeft:
            return {-1, -1};
        case BoxHandle::Top:
            return {0, -1};
        case BoxHandle::TopRight:
            return {1, -1};
        case BoxHandle::Right:
            return {1, 0};
        case BoxHandle::BottomRight:
            return {1, 1};
        case BoxHandle::Bottom:
            return {0, 1};
        case BoxHandle::BottomLeft:
            return {-1, 1};
        case BoxHandle::Left:
            return {-1, 0};
        default:
            // None, Move and Rotate pull no side.
            return {};
    }
}

// From the box's own axes (origin at its centre) to the frame, and back.
QTransform toFrame(const BoxGeometry& box) {
    // Qt applies the later call to a point first: the point is turned about the box's centre, then
    // moved into the frame.
    QTransform m;
    m.translate(box.centre.x(), box.centre.y());
    m.rotate(box.rotation);
    return m;
}

QPointF toBox(const BoxGeometry& box, QPointF p) { return toFrame(box).inverted().map(p); }

// From -180 to 180, growing clockwise from the right because y points down.
double degreesOf(QPointF v) { return std::atan2(v.y(), v.x()) * 180 / kPi; }

// The inverse of boxOf: x and y are the top left corner before the rotation. On a frame 1920 wide,
// a centre at 960 and a width of 960 give x 0.25 and width 0.5.
orxt::Transform withBox(orxt::Transform t, QPointF centre, double width, double height,
                        int frameWidth, int frameHeight) {
    t.x = (centre.x() - width / 2) / frameWidth;
    t.y = (centre.y() - height / 2) / frameHeight;
    t.width = width / frameWidth;
    t.height = height / frameHeight;
    return t;
}

orxt::Transform resized(const orxt::Transform& start, const BoxGeometry& box, Pull pull,
                        QPointF from, QPointF to, int frameWidth, int frameHeight,
                        bool keepAspect) {
    // The pull in the box's own axes, so a turned box grows along its sides.
    const QPointF d = toBox(box, to) - toBox(box, from);
    // The sign makes a pull to the left or up, against the axis, enlarge the box; an edge handle
    // has 0 in the other axis and adds nothing there.
    double width = box.width + pull.x * d.x();
    double height = box.height + pull.y * d.y();
    if (keepAspect && pull.x != 0 && pull.y != 0) {
        // The dragged corner, seen from the fixed one, projected on the diagonal.
        const QPointF diagonal(box.width, box.height);
        const QPointF reached(width, height);
        // A 200 by 100 box whose bottom right corner goes 40 to the right reaches (240, 100): k is
        // 58000 / 50000 = 1.16, so the box becomes 232 by 116.
        const double k =
            QPointF::dotProduct(reached, diagonal) / QPointF::dotProduct(diagonal, diagonal);
        // The limit is put on the scale, by the shorter side, so the smallest box still has the
        // same proportions: 200 by 100 stops at 8 by 4.
        const double least = kMinimumSide / std::min(box.width, box.height);
        const double scale = std::max(k, least);
        width = box.width * scale;
        height = box.height * scale;
    }
    // A side dragged past the opposite one comes out negative; it stops at the minimum instead of
    // turning the box over.
    width = std::max(width, kMinimumSide);
    height = std::max(height, kMinimumSide);
    // The side (or corner) opposite the handle stays where it was.
    const QPointF fixed(-pull.x * box.width / 2, -pull.y * box.height / 2);
    // Still in the old box's axes: the left edge pulled from 200 to 240 wide has its fixed side at
    // 100, so the centre goes to 100 - 120 = -20 and the right edge stays at 100.
    const QPointF centre(pull.x ? fixed.x() + pull.x * width / 2 : 0,
                         pull.y ? fixed.y() + pull.y * height / 2 : 0);
    return withBox(start, toFrame(box).map(centre), width, height, frameWidth, frameHeight);
}

}  // namespace

BoxGeometry boxOf(const orxt::Transform& t, int frameWidth, int frameHeight) {
    BoxGeometry box;
    box.width = t.width * frameWidth;
    box.height = t.height * frameHeight;
    box.centre = QPointF(t.x * frameWidth + box.width / 2, t.y * frameHeight + box.height / 2);
    box.rotation = t.rotation;
    return box;
}

std::array<QPointF, 4> boxCorners(const BoxGeometry& box) {
    const QTransform m = toFrame(box);
    const double w = box.width / 2, h = box.height / 2;
    return {m.map(QPointF(-w, -h)), m.map(QPointF(w, -h)), m.map(QPointF(w, h)),
            m.map(QPointF(-w, h))};
}

QPointF handlePoint(const BoxGeometry& box, BoxHandle handle, double rotateReach) {
    if (handle == BoxHandle::Rotate)
        return toFrame(box).map(QPointF(0, -box.height / 2 - rotateReach));
    if (handle == BoxHandle::Move || handle == BoxHandle::None) return box.centre;
    const Pull pull = pullOf(handle);
    return toFrame(box).map(QPointF(pull.x * box.width / 2, pull.y * box.height / 2));
}

BoxHandle handleAt(const BoxGeometry& box, QPointF point, double reach, double rotateReach) {
    const auto near = [&](BoxHandle h) {
        return QLineF(handlePoint(box, h, rotateReach), point).length() <= reach;
    };
    // The first handle within reach wins, not the nearest, so on a small box where they crowd
    // together a corner is taken before an edge.
    if (near(BoxHandle::Rotate)) return BoxHandle::Rotate;
    for (BoxHandle h :
         {BoxHandle::TopLeft, BoxHandle::TopRight, BoxHandle::BottomRight, BoxHandle::BottomLeft,
          BoxHandle::Top, BoxHandle::Right, BoxHandle::Bottom, BoxHandle::Left})
        if (near(h)) return h;
    const QPointF local = toBox(box, point);
    if (std::abs(local.x()) <= box.width / 2 && std::abs(local.y()) <= box.height / 2)
        return BoxHandle::Move;
    return BoxHandle::None;
}

orxt::Transform dragged(const orxt::Transform& start, BoxHandle handle, QPointF from, QPointF to,
                        int frameWidth, int frameHeight, DragOptions options) {
    // The results are divided by the frame's size.
    if (frameWidth <= 0 || frameHeight <= 0) return start;
    const BoxGeometry box = boxOf(start, frameWidth, frameHeight);
    switch (handle) {
        case BoxHandle::None:
            return start;
        case BoxHandle::Move: {
            orxt::Transform t = start;
            t.x += (to.x() - from.x()) / frameWidth;
            t.y += (to.y() - from.y()) / frameHeight;
            return t;
        }
        case BoxHandle::Rotate: {
            orxt::Transform t = start;
            // Pressed at 170 degrees with the pointer now at -170, the difference is -340, which
            // the remainder makes 20.
            double turn = degreesOf(to - box.centre) - degreesOf(from - box.centre);
            // The short way round: a drag across the left never jumps by a turn.
            turn = std::remainder(turn, 360.0);
            t.rotation = start.rotation + turn;
            // The final angle is rounded, not the turn: a start at 10 turned by 12 gives 22, which
            // snaps to 15.
            if (options.snapRotation)
                t.rotation = std::round(t.rotation / kRotationStep) * kRotationStep;
            return t;
        }
        default:
            return resized(start, box, pullOf(handle), from, to, frameWidth, frameHeight,
                           options.keepAspect);
    }
}

}  // namespace trackdesk
