#pragma once
// When a device captured its frames, from readings of its position against
// the steady clock. A reading that says `frames` were captured, finished at
// `after`, proves frame 0 was captured no later than
// after - frames / rate; the earliest such bound over all readings is the
// estimate (a position that lags, as a sound card's pointer does between
// periods, only ever loosens a bound, never moves the estimate late).
#include <chrono>
#include <cstdint>
#include <optional>

namespace orxc {

class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameClock(int sampleRate) : rate_(sampleRate) {}

    // A reading: `frames` were captured by `after`.
    void observe(uint64_t frames, Clock::time_point after);
    // When frame 0 was captured; empty before the first reading past frame 0.
    std::optional<Clock::time_point> firstFrameAt() const { return first_; }
    // When frame n was captured (the estimate of frame 0 plus n / rate).
    std::optional<Clock::time_point> frameAt(uint64_t n) const;

private:
    int rate_;
    std::optional<Clock::time_point> first_;
};

}  // namespace orxc
