#pragma once
// The transport of one open movie, without widgets: play and pause, the L and
// J shuttles, loop and the end of the movie, seeks, frame steps and jumps, and
// the timeline's hand (a drag pauses playback and resumes it on release). It
// owns the movie item and what plays it (engine, picture requests, backward
// shuttle) and tells the views what to show through its signals. Lives on the
// GUI thread.

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "frame_grid.h"

namespace orxa {
class PlayerItem2;
}

namespace trackdesk {

class PictureRequests;
class PlaybackEngine;
class ReverseShuttle;

class Transport : public QObject {
    Q_OBJECT
public:
    // How often the position follows a running playback.
    static constexpr int kTickMs = 40;

    explicit Transport(QObject* parent = nullptr);
    ~Transport() override;

    // Takes the open item and plays it from now on; durationMs and grid are
    // the movie's, audioOnly: a movie without pictures (no frame steps, no
    // backward shuttle).
    void open(std::unique_ptr<orxa::PlayerItem2> item, int durationMs, const FrameGrid& grid,
              bool audioOnly);
    // Stops and forgets the movie; the position is 0 again (without a signal).
    void close();

    // Whether playback starts again from the beginning at the end.
    void setLoop(bool on);
    bool loop() const { return loop_; }
    // The sound's volume, 0 … 1.
    void setGain(double gain);

    // The open movie's proxy (a verified file; empty: none): from then on
    // position changes by hand and playback faster than 1x show its frames
    // while proxies are in use; the paused frame and 1x playback stay the
    // movie's own.
    void setProxyFile(const QString& path);
    // Whether a proxy, when there is one, is used (View > Use proxies).
    void setUseProxies(bool on);
    // A proxy is there and in use.
    bool proxyActive() const;

    void play();
    // Stops playback in either direction.
    void pause();
    void togglePlay();
    // L plays forward, again 2× and 4×; J plays backward frame by frame,
    // again 2× and 4× (each turns the other direction off).
    void shuttleForward();
    void shuttleBackward();
    // Shows the frame at ms (pausing playback).
    void seek(int ms);
    // Moves by whole frames (pausing playback).
    void step(int frames);
    // Goes to ms and keeps playing when it was.
    void jumpTo(int ms);
    // The hand on the timeline: pressed, moved and let go at ms.
    void timelinePressed(int ms);
    void timelineDragged(int ms);
    void timelineReleased(int ms);

    orxa::PlayerItem2* item() const { return item_.get(); }
    // Null while no movie is open.
    PlaybackEngine* engine() const { return engine_.get(); }
    ReverseShuttle* reverse() const { return reverse_.get(); }
    bool playing() const;
    bool reversing() const;
    // +n playing forward at n×, -n backward at n×, 0 paused.
    int shuttleSpeed() const;
    // The position the views show (it follows playback every kTickMs).
    int positionMs() const { return positionMs_; }
    // The start of the frame on show while paused, -1 before the first.
    int shownMs() const { return shownMs_; }
    // The last picture a position change by hand brought, -1 before the first.
    int pictureMs() const { return pictureMs_; }
    bool pictureExact() const { return pictureExact_; }
    // Whether that picture is the proxy's.
    bool pictureProxy() const { return pictureProxy_; }
    int lastFrameMs() const;
    const FrameGrid& grid() const;

signals:
    void positionChanged(int ms);
    void statusChanged(const QString& text);
    // Playing, reversing or loaded changed: the buttons follow.
    void transportChanged();
    // A forward playback starts (again) at its first frame.
    void playbackStarted();
    // A picture a position change by hand asked for is in place
    // (PictureRequests::shown).
    void picturePlaced(int frameMs, bool exact, bool proxy, int requestedMs, int latencyMs);
    // The item goes next (its engine has stopped): what shows it lets go of it.
    void itemClosing();

private:
    void startAt(int ms, int speed = 1);
    void onPlaybackEnded(int session);
    void onReverseMoved(int ms);
    void onPictureShown(int frameMs, bool exact, bool proxy, int requestedMs, int latencyMs);
    void applyProxy();
    // After playback that showed the proxy's pictures or reduced ones: the
    // paused frame is the movie's whole one.
    void showStillAfterPlayback(bool wasReduced);
    // Stops the backward shuttle where it is; false when it was not running.
    bool stopReverse();
    // The hand takes the handle: playback stops without saying so.
    void stopForHand();
    // Shows the frame at ms (pausing playback); a step waits for the picture
    // request under way (PictureRequests::stepTo).
    void moveTo(int ms, bool stepping);
    void setPosition(int ms);
    int frameStartAt(int ms) const;
    int lastMs() const;

    QTimer tick_;
    // Answers of the item's decoders arrive here until the item is gone: it
    // goes after the item.
    std::unique_ptr<PictureRequests> pictures_;
    // The engine drives the item from its threads: it goes first.
    std::unique_ptr<orxa::PlayerItem2> item_;
    std::unique_ptr<PlaybackEngine> engine_;
    // Asks pictures_ for its frames: it goes before them.
    std::unique_ptr<ReverseShuttle> reverse_;

    int durationMs_ = 0;
    bool audioOnly_ = false;
    int session_ = 0;
    int positionMs_ = 0;
    int shownMs_ = -1;
    int pictureMs_ = -1;
    bool pictureExact_ = false;
    bool pictureProxy_ = false;
    bool useProxies_ = true;
    bool proxyLoaded_ = false;
    bool loop_ = false;
    // A drag on the timeline pauses playback and resumes it on release.
    bool resumeAfterDrag_ = false;
    // The speed of forward playback (1, 2 or 4).
    int forwardSpeed_ = 1;
};

}  // namespace trackdesk
