#pragma once
// The selected clip's box over the project monitor: when one clip of a video
// track is selected and the playhead is inside it, its transform at the
// playhead is drawn as a box with corner, edge and rotation handles.
// Dragging inside moves the picture, a corner resizes it (Shift keeps its
// aspect), an edge moves one side, the rotation handle turns it (Shift: in
// 15° steps). A drag is one undo step. On a clip with keyframes it sets the
// keyframe at the playhead (added or updated); on one without, the clip's
// one transform.
#include <QObject>
#include <optional>
#include <vector>

#include "monitor_overlay.h"
#include "orxt/project.h"
#include "transform_geometry.h"

namespace trackdesk {

class ProgramMonitor;
class ProjectSession;

class TransformOverlay : public QObject, public MonitorOverlay {
    Q_OBJECT
public:
    // Draws on `monitor` (set as its overlay) for the session's selection; a
    // child of the monitor, living as long as it.
    TransformOverlay(ProjectSession* session, ProgramMonitor* monitor);
    ~TransformOverlay() override;

    // The clip whose box is on show (0: none).
    orxt::ClipId clip() const;
    // The handle being dragged (None between drags).
    BoxHandle dragging() const { return drag_ ? drag_->handle : BoxHandle::None; }

    void paint(QPainter& painter, const QRect& picture) override;
    bool press(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) override;
    void move(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) override;
    void release(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) override;
    Qt::CursorShape cursorAt(QPointF at, const QRect& picture) const override;

signals:
    // Why a drag was refused, for the status bar.
    void statusMessage(const QString& text);

private:
    struct Target {
        orxt::ClipId clip = 0;
        int64_t sourceFrame = 0;  // the playhead in the clip's source
        orxt::Transform transform;
    };
    struct Drag {
        Target target;
        BoxHandle handle = BoxHandle::None;
        QPointF from;  // frame pixels
        std::vector<orxt::TransformKey> keys;
    };

    std::optional<Target> target() const;
    QPointF toFrame(QPointF at, const QRect& picture) const;
    double framePixelsPerWidgetPixel(const QRect& picture) const;
    void apply(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers);

    ProjectSession* session_;
    ProgramMonitor* monitor_;
    std::optional<Drag> drag_;
};

}  // namespace trackdesk
