#pragma once
// Time on the timeline's ruler: non-drop-frame timecode at the project's
// rate (whole frames counted at the nominal rate, 30 for 29.97, as the
// preview's time display writes it), and the spacing of the ruler's ticks
// for a zoom.

#include <QString>
#include <cstdint>

#include "orxt/rational.h"

namespace trackdesk {

// Frames a second counted by timecode: the rate rounded, at least 1.
int64_t nominalFramesPerSecond(orxt::Rate rate);
// "HH:MM:SS:FF".
QString timecodeText(int64_t frame, orxt::Rate rate);

struct RulerTicks {
    int64_t major = 1;  // frames between labelled ticks
    int64_t minor = 1;  // frames between small ticks (divides major)
};

// The smallest round step (frames, then seconds and minutes of nominal
// frames) whose labelled ticks stand at least `minPixels` apart.
RulerTicks rulerTicks(double pixelsPerFrame, orxt::Rate rate, double minPixels = 96.0);

}  // namespace trackdesk
