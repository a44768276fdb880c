#pragma once
// Trackdesk's editor area: the movie preview, the transport (play/pause, frame
// steps, the timeline, the time), the sound controls, the movie's information
// and a strip of thumbnails. Lives on the GUI thread; decoding for playback,
// the movie information and the thumbnails run on threads of their own.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "key_map.h"
#include "key_table.h"
#include "movie_scanner.h"
#include "reelview/movie_info.h"

class QLabel;
class QStatusBar;
class QTimer;
class QToolButton;

namespace orxa {
class PlayerItem2;
}

namespace trackdesk {

class FullScreenControls;
class KeyDispatcher;
class PictureRequests;
class PlaybackEngine;
class PreviewView;
class ReverseShuttle;
class ThumbnailStrip;
class TimeDisplay;
class TimelineSlider;
class VolumeControl;
class WaveformView;
struct FrameGrid;

class EditorWidget : public QWidget {
    Q_OBJECT
public:
    // statusBar: where notices go (may be null).
    explicit EditorWidget(QStatusBar* statusBar, QWidget* parent = nullptr);
    ~EditorWidget() override;

    // Opens the movie; the outcome shows in the window (preview or message).
    void loadMovie(const QString& path);
    // Whether a movie starts playing as soon as it is open.
    void setAutoPlay(bool on) { autoPlay_ = on; }
    // Whether playback starts again from the beginning at the end.
    void setLoop(bool on);
    void play();
    // Stops playback in either direction.
    void pause();
    void togglePlay();
    // The shuttle keys: L plays forward, again 2× and 4×; J plays backward
    // frame by frame, again 2× and 4× (each turns the other direction off).
    void shuttleForward();
    void shuttleBackward();
    // Shows the frame at ms (pausing playback).
    void seek(int ms);
    // Moves by whole frames (pausing playback).
    void step(int frames);
    // Goes to ms and keeps playing when it was.
    void jumpTo(int ms);
    // Runs one command of the key table.
    void runKey(orxkeys::KeyCommand command);
    // The keys in effect for the preview's commands (the table's until set).
    void setKeys(const orxkeys::KeyMap& keys);

    // The volume in percent and the mute state, e.g. as remembered from the last run.
    void setVolume(int percent, bool muted);

    // Saves the picture the preview shows (the movie's area only) as PNG.
    bool grabPreview(const QString& path) const;

    TimelineSlider* timeline() const { return timeline_; }
    PreviewView* preview() const { return view_; }
    TimeDisplay* timeDisplay() const { return timeDisplay_; }

signals:
    // The volume or the mute state changed (by the user or by setVolume).
    void volumeChanged(int percent, bool muted);
    // The movie on show: its path once it is open, empty when none is.
    void movieChanged(const QString& path);
    // A double-click on the picture (or the sound outline).
    void fullScreenRequested();
    // A picture a position change by hand asked for is in place
    // (PictureRequests::shown).
    void picturePlaced(int frameMs, bool exact, int requestedMs, int latencyMs);
    // A forward playback started (again) at its first frame.
    void playbackStarted();
    // The preview was repainted during playback with frameInPlace in place;
    // lastFrameIndex is the engine's last frame delivered (-1: none yet).
    void framePainted(int frameInPlace, int lastFrameIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the editor's state for tests and benchmarks.
    friend class EditorProbe;

    void buildUi();
    void onInfo(int scan, const MovieFacts& facts);
    void onWaveform(int scan, const Waveform& waveform);
    void failOpen(const OpenFailure& failure);
    // Back to the look of an editor without a movie.
    void resetDisplay();
    void onThumbnail(int scan, int index, int timeMs, const QImage& image);
    void onTimelinePressed(int ms);
    void onTimelineDragged(int ms);
    void onTimelineReleased(int ms);
    void onPainted();
    void onPictureShown(int frameMs, bool exact, int requestedMs, int latencyMs);
    void stopForHand();
    void startAt(int ms, int speed = 1);
    void onReverseMoved(int ms);
    // Stops the backward shuttle where it is; false when it was not running.
    bool stopReverse();
    void onPlaybackEnded(int session);
    // Shows the frame at ms (pausing playback); a step waits for the picture
    // request under way (PictureRequests::stepTo).
    void moveTo(int ms, bool stepping);
    void applyVolume();
    void closeMovie();
    void showError(const QString& text);
    // "Opened …", or what of the movie cannot be played.
    void showOpened(const OpenFailure& unplayable);
    void showStatus(const QString& text);
    void setPosition(int ms);
    void updateTransport();
    int frameStartAt(int ms) const;
    int lastFrameMs() const;
    bool playing() const;
    bool reversing() const;
    // +n playing forward at n×, -n backward at n×, 0 paused.
    int shuttleSpeed() const;
    const FrameGrid& grid() const;

    QStatusBar* statusBar_;
    QLabel* message_ = nullptr;
    PreviewView* view_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    TimelineSlider* timeline_ = nullptr;
    TimeDisplay* timeDisplay_ = nullptr;
    VolumeControl* volume_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    ThumbnailStrip* thumbnails_ = nullptr;
    // The timeline, transport, information and thumbnails, which full screen hides.
    QWidget* controls_ = nullptr;
    FullScreenControls* fullScreen_ = nullptr;
    WaveformView* waveform_ = nullptr;
    MovieScanner* scanner_ = nullptr;
    QTimer* tick_ = nullptr;
    std::unique_ptr<KeyDispatcher> keys_;

    // Answers of the item's decoders arrive here until the item is gone: it
    // goes after the item.
    std::unique_ptr<PictureRequests> pictures_;
    // The engine drives the item from its threads: it goes first.
    std::unique_ptr<orxa::PlayerItem2> item_;
    std::unique_ptr<PlaybackEngine> engine_;
    // Asks pictures_ for its frames: it goes before them.
    std::unique_ptr<ReverseShuttle> reverse_;

    QString path_;
    QString error_;
    orxa::MovieInfo info_;
    bool audioOnly_ = false;
    int scan_ = 0;
    int session_ = 0;
    int positionMs_ = 0;
    int shownMs_ = -1;
    // The last picture a position change by hand brought.
    int pictureMs_ = -1;
    bool pictureExact_ = false;
    bool autoPlay_ = false;
    // Transport keys pressed while the movie opens, run once it is open.
    bool opening_ = false;
    std::vector<orxkeys::KeyCommand> keysWhileOpening_;
    bool loop_ = false;
    // The viewport has painted a frame of the open movie.
    bool pictureShown_ = false;
    // A drag on the timeline pauses playback and resumes it on release.
    bool resumeAfterDrag_ = false;
    // The speed of forward playback (1, 2 or 4).
    int forwardSpeed_ = 1;
};

}  // namespace trackdesk
