#pragma once
// A time in a source as an exact fraction: `value` units at `rate` units a
// second, counted from the container's start (the origin framesrc uses).
#include <cstdint>

#include "orxt/rational.h"

namespace orxr {

struct SourceTime {
    int64_t value = 0;
    orxt::Rate rate{25, 1};
};

// The index of the source frame nearest to `time` for frames at `fps`
// (halves go to the later frame).
int64_t nearestFrame(SourceTime time, orxt::Rate fps);

}  // namespace orxr
