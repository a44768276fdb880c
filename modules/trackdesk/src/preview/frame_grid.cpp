/*
 * Converts between whole milliseconds and frame numbers, rounding so that frameIndex(frameTime(i))
 * gives i back.
 */
#include "frame_grid.h"

#include <algorithm>
#include <cmath>

namespace trackdesk {

int FrameGrid::frameIndex(int ms) const {
    return std::max(0, static_cast<int>(std::floor((ms - originMs) * fps / 1000.0 + 1e-6)));
}

int FrameGrid::frameTime(int index) const {
    // With origin 0 at 30 fps, frame 1 starts at 33.33 ms, giving 34; 33 still maps to frame 0.
    return static_cast<int>(std::ceil(originMs + index * 1000.0 / fps - 1e-6));
}

int FrameGrid::intervalMs() const { return static_cast<int>(std::ceil(1000.0 / fps)); }

FrameGrid movieGrid(double fps, double originMs) {
    return FrameGrid{fps > 0.5 && fps < 1000.0 ? fps : 25.0, std::max(0.0, originMs)};
}

}  // namespace trackdesk
