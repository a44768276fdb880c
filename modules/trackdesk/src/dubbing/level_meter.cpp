/*
 * Draws two peak bars on a decibel scale from levels kept between calls: a louder reading lifts a
 * bar at once, a quieter one lets it fall by at most 15 percent per call.
 */
#include "level_meter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace trackdesk {

namespace {

// A bar's length for a level: in decibels from -60 to 0, as a meter reads.
double barFraction(float level) {
    // 0.001 is -60 dB, the empty end of the bar; stopping here also keeps zero away from log10.
    if (level <= 0.001f) return 0.0;
    // A level of 0.1 is -20 dB, so it fills 40/60, two thirds, of the bar.
    return std::clamp((20.0 * std::log10(level) + 60.0) / 60.0, 0.0, 1.0);
}

}  // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("levelMeter"));
    setMinimumHeight(20);
}

void LevelMeter::showPeaks(float left, float right) {
    const float peaks[2] = {left, right};
    for (int c = 0; c < 2; ++c) level_[c] = std::max(peaks[c], level_[c] * 0.85f);
    update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 30, 30));
    const int gap = 2;
    const int barHeight = (height() - 3 * gap) / 2;
    for (int c = 0; c < 2; ++c) {
        const QRect bar(gap, gap + c * (barHeight + gap),
                        static_cast<int>((width() - 2 * gap) * barFraction(level_[c])), barHeight);
        p.fillRect(bar, level_[c] > 0.9f ? QColor(220, 50, 40) : QColor(60, 190, 90));
    }
}

}  // namespace trackdesk
