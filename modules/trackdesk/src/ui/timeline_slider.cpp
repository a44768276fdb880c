#include "timeline_slider.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace trackdesk {

TimelineSlider::TimelineSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setFocusPolicy(Qt::NoFocus);
    setTracking(true);
    setMouseTracking(true);  // for the time tip
}

void TimelineSlider::showPosition(int ms) {
    if (pressed_) return;  // the hand holds the handle
    const QSignalBlocker quiet(this);
    setValue(ms);
}

int TimelineSlider::valueAt(int x) const {
    // The whole width is the movie: a click at 75 % of it is 75 % of the way.
    const int span = std::max(1, width() - 1);
    const double fraction = std::clamp(double(x) / span, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(fraction * (maximum() - minimum())));
}

void TimelineSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    event->accept();
    pressed_ = true;
    setSliderDown(true);
    const int ms = valueAt(event->pos().x());
    {
        const QSignalBlocker quiet(this);
        setValue(ms);
    }
    emit pressedAt(ms);
}

void TimelineSlider::mouseMoveEvent(QMouseEvent* event) {
    showTip(event->pos());
    if (!pressed_) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const int ms = valueAt(event->pos().x());
    if (ms == value()) return;
    {
        const QSignalBlocker quiet(this);
        setValue(ms);
    }
    emit draggedTo(ms);
}

void TimelineSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    pressed_ = false;
    setSliderDown(false);
    emit releasedAt(value());
}

void TimelineSlider::leaveEvent(QEvent* event) {
    hideTip();
    QSlider::leaveEvent(event);
}

// The tip sits above the pointer, where the hand does not cover it.
void TimelineSlider::showTip(const QPoint& at) {
    if (!timeText_ || maximum() <= minimum() || !isEnabled()) return hideTip();
    tip_ = timeText_(valueAt(at.x()));
    const QPoint above(at.x(), -fontMetrics().height() * 2);
    QToolTip::showText(mapToGlobal(above), tip_, this);
}

void TimelineSlider::hideTip() {
    if (tip_.isEmpty()) return;
    tip_.clear();
    QToolTip::hideText();
}

void TimelineSlider::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!isEnabled()) return;
    if (const int notches = wheel_.add(event)) emit wheelNotches(notches);
}

}  // namespace trackdesk
