#pragma once
// Conversions between seconds given as ff::Rational and stream ticks.

#include <cstdint>

#include "ff/types.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace ff {

// floor(seconds / tb): the tick of a stream whose start is at or before `seconds`.
int64_t floorTicks(Rational seconds, AVRational tb);

// The time of `ticks` in seconds, exact.
Rational ticksToSeconds(int64_t ticks, AVRational tb);

// round(seconds × rate): the index of the sample that starts nearest to `seconds`.
int64_t sampleIndex(Rational seconds, int rate);

}  // namespace ff
