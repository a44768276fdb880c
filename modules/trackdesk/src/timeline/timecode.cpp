/*
 * Turns frame numbers into timecode and picks the ruler's tick spacing, both counted in whole
 * nominal seconds, so labelled ticks a second or more apart fall on timecodes ending in 00.
 */
#include "timecode.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace trackdesk {
namespace {

QString twoDigits(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

int64_t nominalFramesPerSecond(orxt::Rate rate) {
    if (!rate.valid()) return 1;
    return std::max<int64_t>(1, orxt::divideRounded(rate.num, rate.den));
}

// At 29.97 the nominal rate is 30, so frame 1835 is 61 seconds and 5 frames, 00:01:01:05. A
// negative frame is written as zero.
QString timecodeText(int64_t frame, orxt::Rate rate) {
    const int64_t fps = nominalFramesPerSecond(rate);
    frame = std::max<int64_t>(0, frame);
    const int64_t seconds = frame / fps;
    return twoDigits(seconds / 3600) + ':' + twoDigits(seconds / 60 % 60) + ':' +
           twoDigits(seconds % 60) + ':' + twoDigits(frame % fps);
}

RulerTicks rulerTicks(double pixelsPerFrame, orxt::Rate rate, double minPixels) {
    const int64_t fps = nominalFramesPerSecond(rate);
    // Steps within a second divide it evenly at the common rates (24, 25, 30, 50, 60).
    std::vector<RulerTicks> steps;
    for (int64_t f : {1, 2, 5, 10}) {
        if (f < fps && fps % f == 0) steps.push_back({f, 1});
    }
    for (int64_t s : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200})
        steps.push_back({s * fps, s == 1 ? std::max<int64_t>(1, fps / 5) : s * fps / 5});
    // The steps grow, so the first one wide enough is the smallest. At 25 fps, 2 pixels a frame
    // and a minimum of 96, one second is 50 pixels and two are 100: major 50, minor 10.
    for (const RulerTicks& step : steps) {
        if (step.major * pixelsPerFrame < minPixels) continue;
        RulerTicks out = step;
        // Small ticks that miss the labelled ones or crowd closer than 6 pixels are dropped. Two
        // seconds at 24 fps give 48 and 9, which does not divide.
        if (out.major % out.minor != 0 || out.minor * pixelsPerFrame < 6.0) out.minor = out.major;
        return out;
    }
    return {steps.back().major, steps.back().major};
}

}  // namespace trackdesk
