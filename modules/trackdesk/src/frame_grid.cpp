/*
 * Converts between milliseconds and frame numbers at a constant rate; the 1e-6 absorbs
 * floating-point error at frame boundaries.
 */
#include "frame_grid.h"

#include <cmath>

namespace trackdesk {

int FrameGrid::frameIndex(int ms) const {
    return static_cast<int>(std::floor(ms * fps / 1000.0 + 1e-6));
}

int FrameGrid::frameTime(int index) const {
    return static_cast<int>(std::ceil(index * 1000.0 / fps - 1e-6));
}

int FrameGrid::intervalMs() const { return static_cast<int>(std::ceil(1000.0 / fps)); }

}  // namespace trackdesk
