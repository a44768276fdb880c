/*
 * Keeps the preview's time under one mutex. A start sets a new origin, audio reports move a second
 * anchor, and reading derives the time from whichever applies, holding on to its largest answer
 * until the next start.
 */
#include "playback_clock.h"

#include <algorithm>

namespace trackdesk {
namespace {

int elapsedMs(PlaybackClock::Steady::time_point from, PlaybackClock::Steady::time_point to) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

void PlaybackClock::start(int fromMs, bool audio, Steady::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    audio_ = audio;
    heard_ = false;
    startMs_ = fromMs;
    started_ = now;
    last_ = fromMs;
}

void PlaybackClock::audioHeard(int movieMs, Steady::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    heard_ = true;
    heardMs_ = movieMs;
    heardAt_ = now;
}

int PlaybackClock::read(Steady::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    int t = startMs_;
    if (!audio_) {
        t = startMs_ + std::max(0, elapsedMs(started_, now));
    } else if (heard_) {
        // A report of 5000 ms read 350 ms later gives 5200. Before the first report the time stays
        // at the start position.
        const int ahead = std::clamp(elapsedMs(heardAt_, now), 0, kMaxExtrapolationMs);
        t = heardMs_ + ahead;
    }
    last_ = std::max({last_, t, startMs_});
    return last_;
}

bool PlaybackClock::audioDriven() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return audio_;
}

}  // namespace trackdesk
