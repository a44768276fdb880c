/*
 * Shows position and length in one of several time modes and moves to the next mode on a left
 * click. setMovie and setSound record what the format needs and then go through setDuration, which
 * rewinds to 0, rewrites the text and fixes the width. Later changes of position or mode only call
 * refresh, because the width already covers each offered mode.
 */
#include "time_display.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

#include "texts.h"

namespace trackdesk {

namespace {

constexpr int kHourMs = 3600 * 1000;

// text with every digit replaced by the font's widest one.
QString widestDigits(QString text, const QFontMetrics& metrics) {
    // In a proportional font digits can differ in width. If 8 were the widest, 12:05 would be
    // measured as 88:88, so no other time of that shape needs more room.
    QChar widest = '0';
    for (QChar d = '0'; d <= '9'; d = QChar(d.unicode() + 1))
        if (metrics.horizontalAdvance(d) > metrics.horizontalAdvance(widest)) widest = d;
    for (QChar& c : text)
        if (c.isDigit()) c = widest;
    return text;
}

}  // namespace

TimeDisplay::TimeDisplay(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Trackdesk.Time"));
    setFont(QFont(QStringLiteral("monospace")));
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setDuration(0);
}

void TimeDisplay::setMovie(const FrameGrid& grid, int durationMs) {
    format_.grid = grid;
    soundOnly_ = false;
    setDuration(durationMs);
}

void TimeDisplay::setSound(int sampleRate, int durationMs) {
    format_.sampleRate = std::max(0, sampleRate);
    soundOnly_ = true;
    setDuration(durationMs);
}

void TimeDisplay::setDuration(int durationMs) {
    setToolTip(soundOnly_ ? translated("Click: seconds or sample number", "tip_time_sound")
                          : translated("Click: timecode, frame number or seconds", "tip_time"));
    // Settled before refresh and fitWidth, which both write text with this format.
    format_.hours = durationMs >= kHourMs;
    durationMs_ = durationMs;
    positionMs_ = 0;
    refresh();
    fitWidth();
}

void TimeDisplay::setPosition(int ms) {
    if (ms == positionMs_) return;
    positionMs_ = ms;
    refresh();
}

void TimeDisplay::setMode(TimeMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    refresh();
    // Sends the mode on show, which can differ from the stored one: Timecode set for sound alone
    // is reported as Seconds.
    emit modeChanged(this->mode());
}

void TimeDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        setMode(nextTimeMode(mode(), soundOnly_));
        return;
    }
    QLabel::mousePressEvent(event);
}

void TimeDisplay::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font or style can change digit widths and margins, so the fixed width is measured
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitWidth();
}

void TimeDisplay::refresh() {
    setText(format_.text(positionMs_, mode()) + QStringLiteral(" / ") +
            format_.lengthText(durationMs_, mode()));
}

// The widest text is the one at the end of the movie, in the widest mode.
void TimeDisplay::fitWidth() {
    const QFontMetrics metrics = fontMetrics();
    const int end = std::max(0, durationMs_ - 1);
    int widest = 0;
    for (TimeMode m :
         {TimeMode::Timecode, TimeMode::Frames, TimeMode::Seconds, TimeMode::Samples}) {
        // A mode that another one stands in for is never shown, so it must not widen the label.
        if (offeredTimeMode(m, soundOnly_) != m) continue;
        const QString text =
            format_.text(end, m) + QStringLiteral(" / ") + format_.lengthText(durationMs_, m);
        widest = std::max(widest, metrics.horizontalAdvance(widestDigits(text, metrics)));
    }
    const QMargins margins = contentsMargins();
    setFixedWidth(widest + margins.left() + margins.right() + 2 * margin() + 2);
}

}  // namespace trackdesk
