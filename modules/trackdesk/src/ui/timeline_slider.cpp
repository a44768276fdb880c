/*
 * Turns mouse and wheel input on a horizontal slider into signals, and draws the time tip and the
 * marks. A left press sets pressed_, moves then report drags, and the release clears it; in
 * between showPosition does nothing, so a position from outside cannot pull the handle away.
 * Values are set with the slider's signals blocked, so valueChanged stays silent and listeners
 * hear the gesture signals instead.
 */
#include "timeline_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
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
    // The clamp matters in a drag, where x can lie outside the widget. With a width of 101 and a
    // range of 0 to 8000, x = 75 gives 6000.
    const double fraction = std::clamp(double(x) / span, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(fraction * (maximum() - minimum())));
}

void TimelineSlider::mousePressEvent(QMouseEvent* event) {
    // An empty range has no point to choose, and other buttons keep the behaviour of QSlider.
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
    // On a short movie several pixels can share one value, so only a real change is reported.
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
    // Cleared before the signal, so that a listener may call showPosition. The value reported is
    // the one the last press or move set, not one taken from the release point.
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
    // QSlider's own wheel handling is left out, so the value moves only if a listener acts on the
    // notches.
    event->accept();
    if (!isEnabled()) return;
    if (const int notches = wheel_.add(event)) emit wheelNotches(notches);
}

void TimelineSlider::setMarks(int inMs, int outMs) {
    if (inMs == markIn_ && outMs == markOut_) return;
    markIn_ = inMs;
    markOut_ = outMs;
    update();
}

void TimelineSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (markIn_ < 0 && markOut_ < 0) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int span = std::max(1, maximum() - minimum());
    const auto xOf = [&](int ms) {
        return groove.left() +
               static_cast<int>(static_cast<qint64>(ms - minimum()) * groove.width() / span);
    };
    // With a single mark the band runs to the end of the groove on the open side. For a groove
    // starting at 5, 200 wide, and a range of 0 to 10000, a mark at 2500 lands at 5 + 50 = 55.
    const int left = markIn_ >= 0 ? xOf(markIn_) : groove.left();
    const int right = markOut_ >= 0 ? xOf(markOut_) : groove.right();
    QPainter painter(this);
    const QColor band(70, 160, 255);
    painter.fillRect(QRect(left, groove.top(), std::max(2, right - left), groove.height()),
                     QColor(band.red(), band.green(), band.blue(), 110));
    painter.setPen(QPen(band, 2));
    if (markIn_ >= 0) painter.drawLine(left, rect().top() + 2, left, rect().bottom() - 2);
    if (markOut_ >= 0) painter.drawLine(right, rect().top() + 2, right, rect().bottom() - 2);
}

}  // namespace trackdesk
