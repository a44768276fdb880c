#pragma once
// Recording a voice over the project: a count-in, then the project plays
// from the playhead (a punch: from its in mark) through a TakeClock while the recorder takes the
// input into a WAV file in the project's media folder; on stop the take lands on a new audio track
// at the sample that was playing when its first frame was captured (the input latency so
// compensated), or replaces the stretch between two marks of a track (punch in/out). A take that
// stops by itself (a full disk, a vanished device) is placed with what it holds and the reason is
// said. On the GUI thread.
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

#include "capture/recorder.h"
#include "orxt/ducking.h"
#include "orxt/project.h"
#include "orxt/status.h"

class QTimer;

namespace trackdesk {

class ProjectSession;
class TakeClock;

class DubbingSession : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, CountingIn, Recording };

    struct Setup {
        unsigned device = orxc::kDefaultInput;
        int countInSeconds = 3;
        int channels = 1;
        // Punch in/out: the take replaces [punchIn, punchOut) (project
        // frames) of audio track punchTrack instead of going to a new track.
        bool punch = false;
        size_t punchTrack = 0;
        int64_t punchIn = 0;
        int64_t punchOut = 0;
    };

    // What became of the last take.
    struct Placed {
        QString file;
        size_t track = 0;
        int64_t startSample = 0;  // where its first frame is on the track
        int64_t frames = 0;
        int sampleRate = 0;
        std::chrono::microseconds latency{0};
        std::chrono::steady_clock::time_point firstFrameAt{};
        std::chrono::steady_clock::time_point startRequested{};
        std::chrono::steady_clock::time_point startAcknowledged{};
        int64_t playFromSample = 0;  // the project sample the playback started at
        std::chrono::steady_clock::time_point playStartedAt{};
    };

    // clock: what plays the project (null: a PlayheadClock of its own).
    explicit DubbingSession(ProjectSession* session, TakeClock* clock = nullptr,
                            QObject* parent = nullptr);
    ~DubbingSession() override;

    orxt::Status start(const Setup& setup);
    // Ends the count-in, or the take, which is then placed.
    orxt::Status stop();
    State state() const { return state_; }
    int countInLeft() const { return countInLeft_; }
    // Loudest input since the last call, 0..1, for a meter.
    void takePeaks(float& left, float& right);
    const Placed& lastTake() const { return placed_; }
    const orxt::Project& project() const;
    // Makes an audio track a voice or a music track (the music drops under
    // the voice; a take's track is a voice already), one undo step.
    orxt::Status setDucking(size_t track, const orxt::Ducking& ducking);
    // The last thing worth telling the user (a take placed, why one stopped).
    QString lastMessage() const { return message_; }
    int takesPlaced() const { return takes_; }
    // Frames of the take being recorded written so far.
    int64_t recordedFrames() const { return recorder_.framesWritten(); }

signals:
    void stateChanged();
    void countInTick(int secondsLeft);
    void takePlaced();
    void notice(const QString& text);

private:
    void tick();
    void beginRecording();
    void watch();
    orxt::Status placeTake(const orxc::Take& take);
    void setState(State state);
    void tell(const QString& text);

    ProjectSession* session_;
    std::unique_ptr<TakeClock> ownClock_;
    TakeClock* clock_;
    orxc::Recorder recorder_;
    QTimer* countIn_;
    QTimer* watcher_;
    Setup setup_;
    QString file_;
    State state_ = State::Idle;
    int countInLeft_ = 0;
    Placed placed_;
    QString message_;
    int takes_ = 0;
};

}  // namespace trackdesk
