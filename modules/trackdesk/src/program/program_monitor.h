#pragma once
// The project monitor: the project's picture at the playhead and, playing,
// its sound with the picture following the sound device's clock. Paused it
// shows exactly the playhead's frame, rendered again after every edit. Its
// keys (play and pause, J/K/L, frame steps, Home/End) act on the project's
// time while it is on show.
//
// The project comes from whoever owns it (setProject after each edit); the
// monitor tells where playback is through positionChanged, and follows
// showFrame when the playhead is moved elsewhere. GUI thread only.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "key_table.h"
#include "orxt/project.h"
#include "shown_frames.h"

class QLabel;

namespace orxr {
class ProjectPreview;
}

namespace trackdesk {

class KeyDispatcher;
class MonitorOverlay;
class PlaybackClock;
class ProgramSound;

class ProgramMonitor : public QWidget {
    Q_OBJECT
public:
    explicit ProgramMonitor(QWidget* parent = nullptr);
    ~ProgramMonitor() override;

    // The project to show from now on (after each edit); its relative media
    // are found from baseDir. A playback goes on from where it is.
    void setProject(const orxt::Project& project, const QString& baseDir);
    // Paused: shows that frame (the playhead moved elsewhere).
    void showFrame(int64_t frame);

    void play();
    void pause();
    void togglePlay();
    void step(int64_t frames);
    bool isPlaying() const { return playing_; }
    // The J/K/L speed: 1 playing, 2 or 4 forward faster, -1, -2 or -4
    // backward, 0 paused.
    int shuttleSpeed() const { return shuttle_ != 0 ? shuttle_ : playing_ ? 1 : 0; }
    int64_t position() const { return position_; }
    int64_t shownFrame() const { return shownFrame_; }
    // Pictures that came from the preview since the monitor was made.
    int64_t picturesTaken() const { return picturesTaken_; }
    int64_t frameCount() const { return frames_; }
    // Playing: the project time in milliseconds the listener hears at `at`
    // (a moment around now), by the sound's clock; empty when paused or before
    // the playback's first sound is heard.
    std::optional<double> heardMsAt(std::chrono::steady_clock::time_point at) const;
    QString lastError() const { return error_; }
    // The frames of the current (or last) playback as they reached the screen.
    const ShownFrames& shownFrames() const { return shown_; }
    // Readers the preview made ready ahead of a cut.
    int64_t preparedReaders() const;
    // Where the picture on show is drawn: fitted into the area above the
    // time, centred; empty without a picture.
    QRect pictureRect() const;
    // Drawn over the picture while paused, taking the mouse there (not owned).
    void setOverlay(MonitorOverlay* overlay);
    // The project's frame size (the picture drawn is it, fitted).
    QSize frameSize() const { return frameSize_; }

signals:
    // The frame on show moved (playing, a step, a jump): the playhead follows.
    void positionChanged(int64_t frame);
    void playingChanged(bool playing);
    // What the monitor is doing, for the status bar ("Playing 2×").
    void statusChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void runKey(orxkeys::KeyCommand command);
    // L and J as in the Source view: faster than 1× forward, and backward,
    // exact frames one step at a time up to |speed| times the frame rate,
    // each step once the previous picture is on show.
    void shuttleForward();
    void shuttleBackward();
    void startShuttle(int speed);
    bool stopShuttle();
    void shuttleStep();
    void jumpTo(int64_t frame);
    void tick();
    void takeReady();
    void moveTo(int64_t frame);
    int msAtFrame(int64_t frame) const;
    int64_t frameAtMs(int ms) const;
    QRect pictureArea() const;

    std::unique_ptr<orxr::ProjectPreview> preview_;
    std::unique_ptr<PlaybackClock> clock_;
    std::unique_ptr<ProgramSound> sound_;
    std::unique_ptr<KeyDispatcher> keys_;
    QLabel* time_ = nullptr;
    MonitorOverlay* overlay_ = nullptr;
    bool overlayDrag_ = false;  // a press the overlay took, until its release
    QSize frameSize_{1920, 1080};
    QTimer ticker_;
    QImage image_;
    orxt::Rate rate_{25, 1};
    int sampleRate_ = 48000;
    int64_t frames_ = 0;
    int64_t position_ = 0;     // the playhead as the monitor knows it
    int64_t shownFrame_ = -1;  // the frame in image_
    int64_t painted_ = -1;     // the last frame a repaint showed
    int64_t picturesTaken_ = 0;
    bool playing_ = false;
    bool haveSound_ = false;
    bool rerender_ = false;  // the project changed since the frame on show was rendered
    int shuttle_ = 0;        // the stepping speed (see shuttleSpeed); 0 when not stepping
    int64_t shuttleAsked_ = -1;
    std::chrono::steady_clock::time_point shuttleStepAt_;
    QString error_;
    ShownFrames shown_;
};

}  // namespace trackdesk
