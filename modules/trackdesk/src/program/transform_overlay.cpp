/*
 * Draws the box and handles of the single selected clip over the monitor's picture and turns mouse
 * drags on them into edits of its transform. Points arrive in widget pixels and are converted to
 * the project's frame pixels before the geometry functions see them. A press records the clip, its
 * source frame, its transform, the handle and the start point in drag_; each move and the release
 * then work out the whole transform again from that record and write it through the session. The
 * release ends the drag in the session's editor, and session signals repaint the monitor.
 */
#include "transform_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "clip_transform.h"
#include "program_monitor.h"
#include "project_session.h"

namespace trackdesk {
namespace {

// On screen, whatever the monitor's size: how far from a handle a press
// still takes it, the handles' size, the rotation handle's reach above the box.
constexpr double kReachPx = 7;
constexpr double kHandlePx = 8;
constexpr double kRotateReachPx = 28;

// The handles drawn as squares; the rotation handle is drawn apart, as a disc on a stem.
constexpr BoxHandle kSideHandles[] = {
    BoxHandle::TopLeft,     BoxHandle::Top,    BoxHandle::TopRight,   BoxHandle::Right,
    BoxHandle::BottomRight, BoxHandle::Bottom, BoxHandle::BottomLeft, BoxHandle::Left};

}  // namespace

TransformOverlay::TransformOverlay(ProjectSession* session, ProgramMonitor* monitor)
    : QObject(monitor), session_(session), monitor_(monitor) {
    monitor_->setOverlay(this);
    // Only asks for a repaint; paint reads the selection, playhead and transform afresh, so no
    // copy here has to be kept up to date.
    const auto redraw = [this] { monitor_->update(); };
    connect(session_, &ProjectSession::selectionChanged, this, redraw);
    connect(session_, &ProjectSession::playheadMoved, this, redraw);
    connect(session_, &ProjectSession::edited, this, redraw);
}

// A child of the monitor, which lets go of it as it goes.
TransformOverlay::~TransformOverlay() = default;

// Empty unless exactly one clip is selected and sourceFrameAt finds a frame of it at the playhead.
// The transform is the one at that source frame, since it can differ from frame to frame.
std::optional<TransformOverlay::Target> TransformOverlay::target() const {
    const auto& selection = session_->selection();
    if (selection.size() != 1) return std::nullopt;
    const orxt::Project& project = session_->project();
    const orxt::ClipId id = selection.front();
    const std::optional<int64_t> frame = sourceFrameAt(project, id, session_->playhead());
    if (!frame) return std::nullopt;
    return Target{id, *frame, project.clip(id)->transformAt(*frame)};
}

orxt::ClipId TransformOverlay::clip() const {
    const auto t = target();
    // 0 stands for no clip.
    return t ? t->clip : 0;
}

// One factor from the widths serves both axes, as the picture is the frame fitted. A 1920 wide
// frame shown 960 wide gives 2; a picture without width gives 1, which avoids a division by zero.
double TransformOverlay::framePixelsPerWidgetPixel(const QRect& picture) const {
    const QSize frame = monitor_->frameSize();
    return picture.width() > 0 ? static_cast<double>(frame.width()) / picture.width() : 1;
}

QPointF TransformOverlay::toFrame(QPointF at, const QRect& picture) const {
    // With the picture's left at 100 and a factor of 2, a pointer at x 580 is at frame x 960.
    // Points outside the picture are not clamped, so a drag can carry a box beyond the frame.
    return (at - QPointF(picture.topLeft())) * framePixelsPerWidgetPixel(picture);
}

void TransformOverlay::paint(QPainter& painter, const QRect& picture) {
    // During a drag the clip and source frame stay those of the press, even if the selection or
    // playhead changes meanwhile.
    const auto t = drag_ ? std::optional<Target>(drag_->target) : target();
    if (!t || picture.isEmpty()) return;
    const QSize frame = monitor_->frameSize();
    // The transform as it is now (the drag's latest edit included).
    const orxt::Clip* clip = session_->project().clip(t->clip);
    if (!clip) return;
    const BoxGeometry box = boxOf(clip->transformAt(t->sourceFrame), frame.width(), frame.height());
    // Widget pixels per frame pixel, the inverse of the factor toFrame uses.
    const double k = 1 / framePixelsPerWidgetPixel(picture);
    const auto onScreen = [&](QPointF p) { return QPointF(picture.topLeft()) + p * k; };
    // Divided by k here because onScreen multiplies by it again: the rotation handle stands 28
    // widget pixels away at any monitor size.
    const double reach = kRotateReachPx / k;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF outline;
    for (const QPointF& corner : boxCorners(box)) outline << onScreen(corner);
    // drawPolyline does not join the last point to the first, so the first is repeated.
    outline << outline.front();
    const QPointF topMiddle = onScreen(handlePoint(box, BoxHandle::Top, reach));
    const QPointF rotate = onScreen(handlePoint(box, BoxHandle::Rotate, reach));
    // Dark under light, so the box shows on any picture.
    for (const auto& [colour, width] : {std::pair<QColor, double>{QColor(0, 0, 0, 160), 3},
                                        std::pair<QColor, double>{QColor(255, 255, 255), 1}}) {
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(outline);
        painter.drawLine(topMiddle, rotate);
    }
    // The handles come after the lines, to cover the outline where it runs through them.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
    painter.setBrush(Qt::white);
    const double half = kHandlePx / 2;
    for (BoxHandle h : kSideHandles) {
        const QPointF at = onScreen(handlePoint(box, h, reach));
        painter.drawRect(QRectF(at.x() - half, at.y() - half, kHandlePx, kHandlePx));
    }
    painter.setBrush(QColor(80, 170, 255));
    painter.drawEllipse(rotate, half + 1, half + 1);
    painter.restore();
}

bool TransformOverlay::press(QPointF at, const QRect& picture, Qt::KeyboardModifiers) {
    const auto t = target();
    if (!t || picture.isEmpty()) return false;
    const QSize frame = monitor_->frameSize();
    const double scale = framePixelsPerWidgetPixel(picture);
    // The reaches are scaled to frame pixels like the point. At a factor of 2 the 7 pixel reach
    // becomes 14, still 7 on screen.
    const BoxHandle handle =
        handleAt(boxOf(t->transform, frame.width(), frame.height()), toFrame(at, picture),
                 kReachPx * scale, kRotateReachPx * scale);
    // False tells the caller that the press was not taken; drag_ stays empty, so move and release
    // then do nothing.
    if (handle == BoxHandle::None) return false;
    // Whatever was typed or dragged before is a step of its own.
    session_->editor().endDrag();
    drag_ = Drag{*t, handle, toFrame(at, picture), session_->project().clip(t->clip)->keys};
    return true;
}

void TransformOverlay::move(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) {
    if (drag_) apply(at, picture, modifiers);
}

void TransformOverlay::release(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) {
    if (!drag_) return;
    // The release point counts too, as it may differ from the last move's. This must come before
    // the reset, because apply reads drag_.
    apply(at, picture, modifiers);
    drag_.reset();
    session_->editor().endDrag();
    monitor_->update();
}

void TransformOverlay::apply(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) {
    const QSize frame = monitor_->frameSize();
    const bool shift = modifiers & Qt::ShiftModifier;
    // Worked out from the press's transform, not the clip's present one; adding the whole distance
    // to an already moved box would count it twice. Shift sets both options, but keepAspect
    // matters only to corners and snapRotation only to the rotation handle.
    const orxt::Transform value =
        dragged(drag_->target.transform, drag_->handle, drag_->from, toFrame(at, picture),
                frame.width(), frame.height(), DragOptions{shift, shift});
    const orxt::ClipId clip = drag_->target.clip;
    const int64_t sourceFrame = drag_->target.sourceFrame;
    const orxt::Clip* now = session_->project().clip(clip);
    if (!now) {
        drag_.reset();  // gone under the drag (an undo by key)
        return;
    }
    // Skips an edit that would change nothing, such as a release where the last move already put
    // the box.
    if (now->transformAt(sourceFrame) == value) return;
    const orxt::Status s = session_->edit(
        [&](orxt::Editor& e) { return setTransformAt(e, clip, sourceFrame, value); });
    // A refused edit does not end the drag; the next move tries again from the press.
    if (!s) emit statusMessage(s.message());
}

// Uses the same target, reaches and hit test as press, so the cursor announces the handle a press
// here would take.
Qt::CursorShape TransformOverlay::cursorAt(QPointF at, const QRect& picture) const {
    const auto t = target();
    if (!t || picture.isEmpty()) return Qt::ArrowCursor;
    const QSize frame = monitor_->frameSize();
    const double scale = framePixelsPerWidgetPixel(picture);
    const BoxGeometry box = boxOf(t->transform, frame.width(), frame.height());
    const BoxHandle h =
        handleAt(box, toFrame(at, picture), kReachPx * scale, kRotateReachPx * scale);
    // The resize cursors of a box not turned much; a turned one gets the cross.
    const bool square = std::fmod(std::abs(box.rotation) + 22.5, 90.0) < 45;
    switch (h) {
        case BoxHandle::None:
            return Qt::ArrowCursor;
        case BoxHandle::Move:
            return Qt::SizeAllCursor;
        case BoxHandle::Rotate:
            return Qt::PointingHandCursor;
        case BoxHandle::TopLeft:
        case BoxHandle::BottomRight:
            return square ? Qt::SizeFDiagCursor : Qt::CrossCursor;
        case BoxHandle::TopRight:
        case BoxHandle::BottomLeft:
            return square ? Qt::SizeBDiagCursor : Qt::CrossCursor;
        case BoxHandle::Top:
        case BoxHandle::Bottom:
            return square ? Qt::SizeVerCursor : Qt::CrossCursor;
        case BoxHandle::Left:
        case BoxHandle::Right:
            return square ? Qt::SizeHorCursor : Qt::CrossCursor;
    }
    // Each handle has its case above; this return serves a value outside the enum.
    return Qt::ArrowCursor;
}

}  // namespace trackdesk
