#include "playback_clock.h"

#include <algorithm>
#include <cmath>

namespace trackdesk {

void PlaybackClock::start(int fromMs, bool audio, Steady::time_point now, double rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    audio_ = audio;
    rate_ = audio ? 1.0 : rate;
    heard_ = false;
    startMs_ = fromMs;
    anchorMs_ = fromMs;
    anchorAt_ = now;
    last_ = fromMs;
}

double PlaybackClock::predictLocked(Steady::time_point now) const {
    double elapsed = std::chrono::duration<double, std::milli>(now - anchorAt_).count();
    elapsed = std::max(0.0, elapsed);
    if (audio_) elapsed = std::min(elapsed, double(kMaxExtrapolationMs));
    return anchorMs_ + elapsed * rate_;
}

void PlaybackClock::audioHeard(int movieMs, Steady::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!heard_) {
        // Below the start: the device still plays what was queued before it.
        // At the start itself nothing of this playback has been heard yet: the
        // device may sit there for a while, playing silence of its own while it
        // fills its buffer, and a clock started now would run ahead of the sound.
        if (movieMs <= startMs_) return;
        heard_ = true;
        anchorMs_ = movieMs;
        anchorAt_ = now;
        return;
    }
    const double predicted = predictLocked(now);
    const double error = movieMs - predicted;
    anchorMs_ = std::abs(error) > kSnapMs ? movieMs : predicted + error / kSmoothing;
    anchorAt_ = now;
}

int PlaybackClock::read(Steady::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int t = audio_ && !heard_ ? startMs_ : static_cast<int>(std::floor(predictLocked(now)));
    last_ = std::max({last_, t, startMs_});
    return last_;
}

std::optional<double> PlaybackClock::movieMsAt(Steady::time_point at) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (audio_ && !heard_) return std::nullopt;
    return predictLocked(at);
}

bool PlaybackClock::waitingForSound() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return audio_ && !heard_;
}

bool PlaybackClock::audioDriven() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return audio_;
}

}  // namespace trackdesk
