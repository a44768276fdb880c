/*
 * Turns moments of the steady clock into project samples by holding one anchor, a moment paired
 * with a project time, and counting on from it. start() clears the anchor and plays the monitor;
 * each ready() call then tries to set one, from the sound heard or, failing that, from the start
 * frame.
 */
#include "monitor_take_clock.h"

#include <cmath>

#include "program_monitor.h"
#include "project_session.h"
#include "workspace.h"

namespace trackdesk {

MonitorTakeClock::MonitorTakeClock(Workspace* workspace, ProgramMonitor* monitor, QObject* parent)
    : QObject(parent), workspace_(workspace), monitor_(monitor) {}

void MonitorTakeClock::start(int64_t frame) {
    // Drops the old anchor, so projectSampleAt() gives nothing until the new run has one.
    stop();
    started_ = true;
    const orxt::Project& project = workspace_->session()->project();
    sampleRate_ = project.format.sampleRate;
    // Audio units are samples here: sample 96000 at 48000 Hz becomes 2000 ms.
    fromMs_ = 1000.0 * static_cast<double>(project.unitsAtFrame(orxt::TrackKind::Audio, frame)) /
              sampleRate_;
    workspace_->showPreview(Workspace::Preview::Project);
    if (monitor_) {
        monitor_->pause();
        monitor_->showFrame(frame);
        monitor_->play();
    }
    waiting_.start();
    // Nothing to play: the time starts now.
    heard_ = false;
    if (!monitor_ || !monitor_->isPlaying()) anchor(Clock::now(), fromMs_);
}

void MonitorTakeClock::stop() {
    if (started_ && monitor_) monitor_->pause();
    started_ = false;
    anchorAt_.reset();
}

bool MonitorTakeClock::ready() {
    if (!started_) return false;
    // An anchor stays for the whole run, so the time never changes its source midway.
    if (anchorAt_) return true;
    const Clock::time_point now = Clock::now();
    if (monitor_) {
        if (const std::optional<double> heard = monitor_->heardMsAt(now)) {
            anchor(now, *heard);
            heard_ = true;
            return true;
        }
    }
    // The monitor stopped before its sound came (an error, the end), or the
    // device plays nothing: the take still runs, on the steady clock.
    if (!monitor_ || !monitor_->isPlaying() || waiting_.elapsed() >= kSoundWaitMs) {
        // The time spent waiting is not counted: the start frame is taken to play now.
        anchor(now, fromMs_);
        return true;
    }
    return false;
}

void MonitorTakeClock::anchor(Clock::time_point at, double projectMs) {
    anchorAt_ = at;
    anchorMs_ = projectMs;
}

std::optional<int64_t> MonitorTakeClock::projectSampleAt(Clock::time_point at) const {
    if (!anchorAt_) return std::nullopt;
    const double ms =
        anchorMs_ + std::chrono::duration<double, std::milli>(at - *anchorAt_).count();
    return static_cast<int64_t>(std::llround(ms * sampleRate_ / 1000.0));
}

}  // namespace trackdesk
