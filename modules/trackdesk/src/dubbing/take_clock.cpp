/*
 * Counts project samples from a start sample and the real time passed since then, and on each tick
 * of a 40 ms timer sets the session's playhead to the result. The ticks only move the playhead:
 * the sample is worked out from the start moment, so late ticks add no drift.
 */
#include "take_clock.h"

#include <QTimer>
#include <cmath>

#include "project_session.h"

namespace trackdesk {

PlayheadClock::PlayheadClock(ProjectSession* session, QObject* parent)
    : QObject(parent), session_(session), ticks_(new QTimer(this)) {
    ticks_->setInterval(40);
    connect(ticks_, &QTimer::timeout, this, &PlayheadClock::advancePlayhead);
}

void PlayheadClock::start(int64_t frame) {
    const orxt::Project& project = session_->project();
    sampleRate_ = project.format.sampleRate;
    startSample_ = project.unitsAtFrame(orxt::TrackKind::Audio, frame);
    startedAt_ = Clock::now();
    ticks_->start();
}

void PlayheadClock::stop() {
    ticks_->stop();
    startedAt_.reset();
}

std::optional<int64_t> PlayheadClock::projectSampleAt(Clock::time_point at) const {
    if (!startedAt_) return std::nullopt;
    const double seconds = std::chrono::duration<double>(at - *startedAt_).count();
    // Half a second at 48000 Hz adds 24000 samples to the start sample.
    return startSample_ + static_cast<int64_t>(std::llround(seconds * sampleRate_));
}

void PlayheadClock::advancePlayhead() {
    if (auto sample = projectSampleAt(Clock::now())) {
        session_->setPlayhead(session_->project().frameAtUnits(orxt::TrackKind::Audio, *sample));
    }
}

}  // namespace trackdesk
