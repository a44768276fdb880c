/*
 * Shows position and length as one label text, which refresh rebuilds when the movie, position or
 * mode changes. A left click goes through setMode like a change made by code, so both emit
 * modeChanged.
 */
#include "time_display.h"

#include <QMouseEvent>

#include "texts.h"

namespace trackdesk {

namespace {
constexpr int kHourMs = 3600 * 1000;
}

TimeDisplay::TimeDisplay(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Trackdesk.Time"));
    setFont(QFont(QStringLiteral("monospace")));
    setCursor(Qt::PointingHandCursor);
    setToolTip(translated("Click: timecode, frame number or seconds", "tip_time"));
    refresh();
}

void TimeDisplay::setMovie(const FrameGrid& grid, int durationMs) {
    format_.grid = grid;
    // A length of exactly 3600000 ms already gets hours.
    format_.hours = durationMs >= kHourMs;
    durationMs_ = durationMs;
    positionMs_ = 0;
    refresh();
}

void TimeDisplay::setPosition(int ms) {
    if (ms == positionMs_) return;
    positionMs_ = ms;
    refresh();
}

void TimeDisplay::setMode(TimeMode mode) {
    // Setting the current mode emits nothing, so a listener that sets it back cannot cause a loop.
    if (mode == mode_) return;
    mode_ = mode;
    refresh();
    emit modeChanged(mode_);
}

void TimeDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        setMode(nextTimeMode(mode_));
        return;
    }
    QLabel::mousePressEvent(event);
}

void TimeDisplay::refresh() {
    setText(format_.text(positionMs_, mode_) + QStringLiteral(" / ") +
            format_.lengthText(durationMs_, mode_));
}

}  // namespace trackdesk
