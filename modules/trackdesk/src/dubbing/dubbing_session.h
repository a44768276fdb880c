#pragma once
// Recording a voice over the project: a count-in, then the project plays
// from the playhead (a punch: from a little before its in mark) through a
// TakeClock, and once the clock knows what is heard the recorder takes the
// input into a WAV file in the project's media folder; on stop the take
// lands on a new audio track at the sample that was heard when its first
// frame was captured (the input latency so compensated), or replaces the
// stretch between two marks of a track (punch in/out). A take that stops by
// itself (a full disk, a vanished device) is placed with what it holds and
// the reason is said. While a take is recorded, Space and Esc anywhere in
// the program stop it. On the GUI thread.
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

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

    // How much of the project plays before a punch's in mark.
    static constexpr int kPreRollMs = 1000;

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
        int64_t playFromFrame = 0;   // the project frame the playback started from
        int64_t playFromSample = 0;  // the project sample heard when the take started
        std::chrono::steady_clock::time_point playStartedAt{};  // and when that was
        bool byHeardSound = false;  // placed by the sound heard, not the steady clock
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
    // Opens the device for the meter alone (nothing is written) until
    // stopShowingLevel(); again for another device. While a take is recorded
    // its own input is measured, and the meter's comes back after it.
    orxt::Status showLevel(unsigned device);
    void stopShowingLevel();
    bool showingLevel() const { return level_.recording(); }
    const Placed& lastTake() const { return placed_; }
    const orxt::Project& project() const;
    ProjectSession* projectSession() const { return session_; }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void beginPlaying();
    void startWhenHeard();
    void watch();
    void endStart(const QString& why);
    orxt::Status openLevel();
    orxt::Status placeTake(const orxc::Take& take, int64_t startSample);
    void setState(State state);
    void tell(const QString& text);

    ProjectSession* session_;
    std::unique_ptr<TakeClock> ownClock_;
    TakeClock* clock_;
    orxc::Recorder recorder_;
    orxc::Recorder level_;                 // the meter's, before and between takes
    std::optional<unsigned> levelDevice_;  // the device the meter wants
    QTimer* countIn_;
    QTimer* watcher_;
    QTimer* heard_;  // waits for the clock to know what is heard
    Setup setup_;
    QString file_;
    State state_ = State::Idle;
    int countInLeft_ = 0;
    Placed placed_;
    QString message_;
    int takes_ = 0;
};

}  // namespace trackdesk
