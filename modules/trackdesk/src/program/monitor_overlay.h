#pragma once
// What the project monitor draws over its picture and hands the mouse to
// there (the selected clip's transform handles). Positions are the monitor
// widget's pixels; `picture` is where the project's frame is drawn in it.
#include <QPointF>
#include <QRect>
#include <Qt>

class QPainter;

namespace trackdesk {

class MonitorOverlay {
public:
    virtual ~MonitorOverlay() = default;
    virtual void paint(QPainter& painter, const QRect& picture) = 0;
    // A press of the left button; false when the overlay has nothing there.
    virtual bool press(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) = 0;
    // The pointer moved, with the button held after a press taken, or not.
    virtual void move(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) = 0;
    virtual void release(QPointF at, const QRect& picture, Qt::KeyboardModifiers modifiers) = 0;
    // The cursor over that point (Qt::ArrowCursor where nothing is).
    virtual Qt::CursorShape cursorAt(QPointF at, const QRect& picture) const = 0;
};

}  // namespace trackdesk
