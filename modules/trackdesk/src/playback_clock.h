#pragma once
// The time of the preview. With sound, the audio being heard is the clock: the
// feeding thread reports, after each look at the device, which movie time is
// playing; between reports the clock runs on the steady clock, for at most one
// report interval's worth, so a stalled device stops the picture too. Without
// sound the steady clock alone runs it. The clock never goes back and never
// reads before the position playback started from.
//
// Thread-safe: one thread reports, any thread reads.

#include <chrono>
#include <mutex>

namespace trackdesk {

class PlaybackClock {
public:
    using Steady = std::chrono::steady_clock;
    // How far the clock runs past the last audio report.
    static constexpr int kMaxExtrapolationMs = 200;

    // Starts at fromMs; audio: whether audio reports will drive the clock.
    void start(int fromMs, bool audio, Steady::time_point now);
    // Audio mode: the movie time heard at `now` (may be below the start while
    // the device still plays what was queued before).
    void audioHeard(int movieMs, Steady::time_point now);
    // The movie time at `now`.
    int read(Steady::time_point now);
    bool audioDriven() const;

private:
    mutable std::mutex mutex_;
    bool audio_ = false;
    bool heard_ = false;
    int startMs_ = 0;
    Steady::time_point started_{};
    int heardMs_ = 0;
    Steady::time_point heardAt_{};
    int last_ = 0;
};

}  // namespace trackdesk
