#pragma once
// The time of the preview. With sound, the audio being heard is the clock: the
// feeding thread reports, after each look at the device, which movie time is
// playing. Those reports move in steps of a device block, so the clock runs on
// the steady clock and each report only pulls it a fraction of the way towards
// the audio: frames then fall due at an even pace instead of in bursts. A
// report far off (an underrun, a stalled device) moves the clock at once, and
// the clock runs at most kMaxExtrapolationMs past the last report, so a device
// that stops also stops the picture. Without sound the steady clock alone runs
// it. The clock never goes back and never reads before the start position.
//
// Thread-safe: one thread reports, any thread reads.

#include <chrono>
#include <mutex>
#include <optional>

namespace trackdesk {

class PlaybackClock {
public:
    using Steady = std::chrono::steady_clock;
    // How far the clock runs past the last audio report.
    static constexpr int kMaxExtrapolationMs = 200;
    // A report this far from the clock is taken as it is.
    static constexpr int kSnapMs = 100;
    // Each report corrects 1/kSmoothing of the difference.
    static constexpr int kSmoothing = 8;

    // Starts at fromMs; audio: whether audio reports will drive the clock.
    // Without audio the clock runs `rate` times as fast as the steady clock.
    void start(int fromMs, bool audio, Steady::time_point now, double rate = 1.0);
    // Audio mode: the movie time heard at `now`. The clock waits at the start
    // until a report has passed it (before that, the device still plays what
    // was queued before, or silence of its own).
    void audioHeard(int movieMs, Steady::time_point now);
    // The movie time at `now`.
    int read(Steady::time_point now);
    // The movie time at `at` (around now) in fractions of a millisecond, without
    // read()'s hold: for placing something that happened then (a recorded
    // sound) on the movie's time. Empty before any of this playback's sound
    // was heard.
    std::optional<double> movieMsAt(Steady::time_point at) const;
    bool audioDriven() const;
    // Audio mode before the first report past the start: none of this
    // playback's sound has been heard yet, so no picture of it is due.
    bool waitingForSound() const;

private:
    double predictLocked(Steady::time_point now) const;

    mutable std::mutex mutex_;
    bool audio_ = false;
    bool heard_ = false;
    double rate_ = 1.0;
    int startMs_ = 0;
    // The clock is anchorMs_ at anchorAt_ and runs on the steady clock from there.
    double anchorMs_ = 0;
    Steady::time_point anchorAt_{};
    int last_ = 0;
};

}  // namespace trackdesk
