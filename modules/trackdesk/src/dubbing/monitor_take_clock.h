#pragma once
// The project monitor as the clock of a take: starting it brings the Project
// preview to the front and plays the project there from the frame, with its
// sound; the take is then placed by the project time the listener hears,
// read from the monitor's sound clock once that sound is heard. A project
// with nothing to play (an empty one) leaves the monitor still, and its time
// runs on the steady clock from the frame.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <optional>

#include "take_clock.h"

namespace trackdesk {

class ProgramMonitor;
class Workspace;

class MonitorTakeClock : public QObject, public TakeClock {
    Q_OBJECT
public:
    // How long the monitor's first sound is waited for; a device that plays
    // nothing by then leaves the time to the steady clock.
    static constexpr int kSoundWaitMs = 3000;

    MonitorTakeClock(Workspace* workspace, ProgramMonitor* monitor, QObject* parent = nullptr);
    void start(int64_t frame) override;
    void stop() override;
    bool ready() override;
    std::optional<int64_t> projectSampleAt(Clock::time_point at) const override;
    bool followsSound() const override { return anchorAt_ && heard_; }

private:
    void anchor(Clock::time_point at, double projectMs);

    QPointer<Workspace> workspace_;
    QPointer<ProgramMonitor> monitor_;
    QElapsedTimer waiting_;
    bool started_ = false;
    double fromMs_ = 0;
    int sampleRate_ = 48000;
    // The project time heard at one moment; the time runs on from there.
    std::optional<Clock::time_point> anchorAt_;
    double anchorMs_ = 0;
    bool heard_ = false;  // the anchor is the monitor's heard time
};

}  // namespace trackdesk
