/*
 * Turns readings of a device's position into a capture time for frame 0, from which the time of
 * any later frame follows at the sample rate.
 */
#include "frame_clock.h"

namespace orxc {

namespace {

FrameClock::Clock::duration framesToDuration(uint64_t frames, int rate) {
    return std::chrono::duration_cast<FrameClock::Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / rate));
}

}  // namespace

void FrameClock::observe(uint64_t frames, Clock::time_point after) {
    if (frames == 0) return;
    // At 48000 Hz, 2400 frames read at 60 ms give 60 - 50 = 10 ms.
    const Clock::time_point bound = after - framesToDuration(frames, rate_);
    if (!first_ || bound < *first_) first_ = bound;
}

std::optional<FrameClock::Clock::time_point> FrameClock::frameAt(uint64_t n) const {
    if (!first_) return std::nullopt;
    return *first_ + framesToDuration(n, rate_);
}

}  // namespace orxc
