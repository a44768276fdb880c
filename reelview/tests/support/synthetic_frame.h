#pragma once
// Decoded frames made by hand, for feeding orxa::priUpdateVFrame directly.

#include <QColor>
#include <cstdint>
#include <memory>
#include <vector>

#include "ff/frames.h"

namespace rvtest {

// A frame whose pixel (x, y) is R = x & 255, G = y & 255, B = seed, A = 255.
std::shared_ptr<ff::VFrameCtx> patternFrame(int width, int height, int originWidth,
                                            int originHeight, uint8_t seed = 0);
// The colour patternFrame gives a pixel.
QColor patternColor(int x, int y, uint8_t seed = 0);

}  // namespace rvtest
