#pragma once
// What plays the project while a take is recorded, as the recorder needs to
// know it: which project sample was playing at a moment of the steady
// clock. The project monitor is one (MonitorTakeClock); PlayheadClock stands
// in for it where there is none, running the session's playhead on in real
// time.
#include <QObject>
#include <chrono>
#include <cstdint>
#include <optional>

class QTimer;

namespace trackdesk {

class ProjectSession;

class TakeClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~TakeClock() = default;
    // Plays from the project frame.
    virtual void start(int64_t frame) = 0;
    virtual void stop() = 0;
    // Whether the time played is known yet: a monitor knows it once its
    // sound is heard, and a take starts then.
    virtual bool ready() { return true; }
    // Whether the time comes from the sound heard (rather than the steady clock).
    virtual bool followsSound() const { return false; }
    // The project sample playing at `at`; empty before start().
    virtual std::optional<int64_t> projectSampleAt(Clock::time_point at) const = 0;
};

class PlayheadClock : public QObject, public TakeClock {
    Q_OBJECT
public:
    explicit PlayheadClock(ProjectSession* session, QObject* parent = nullptr);
    void start(int64_t frame) override;
    void stop() override;
    std::optional<int64_t> projectSampleAt(Clock::time_point at) const override;

private:
    void advancePlayhead();

    ProjectSession* session_;
    QTimer* ticks_;
    std::optional<Clock::time_point> startedAt_;
    int64_t startSample_ = 0;
    int sampleRate_ = 48000;
};

}  // namespace trackdesk
