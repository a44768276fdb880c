#pragma once
// Trackdesk's editor area: the movie preview, the transport's buttons, the
// timeline and the time (wired to Transport, which plays the movie), the sound
// controls, the movie's information and a strip of thumbnails. Lives on the GUI thread; decoding
// for playback, the movie information and the thumbnails run on threads of their own.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "key_map.h"
#include "key_table.h"
#include "movie_scanner.h"
#include "reelview/movie_info.h"
#include "transport.h"

class QLabel;
class QStatusBar;
class QToolButton;

namespace trackdesk {

class FullScreenControls;
class PreviewProxies;
class KeyDispatcher;
class PreviewView;
class ThumbnailStrip;
class TimeDisplay;
class TimelineSlider;
class VolumeControl;
class WaveformView;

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
    // Whether movies slow to scrub get a proxy that scrubbing, steps and fast
    // playback show (PreviewProxies).
    void setUseProxies(bool on);
    // The transport's commands (Transport says what each does).
    void play() { transport_->play(); }
    void pause() { transport_->pause(); }
    void togglePlay() { transport_->togglePlay(); }
    void shuttleForward() { transport_->shuttleForward(); }
    void shuttleBackward() { transport_->shuttleBackward(); }
    void seek(int ms) { transport_->seek(ms); }
    void step(int frames) { transport_->step(frames); }
    void jumpTo(int ms) { transport_->jumpTo(ms); }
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
    void picturePlaced(int frameMs, bool exact, bool proxy, int requestedMs, int latencyMs);
    // "A": the movie on show goes to the end of the project between its
    // I/O marks (ms; -1 where none is set).
    void appendRequested(const QString& path, int markInMs, int markOutMs);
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
    void onPainted();
    void applyVolume();
    void closeMovie();
    void showError(const QString& text);
    // "Opened …", or what of the movie cannot be played.
    void showOpened(const OpenFailure& unplayable);
    void showStatus(const QString& text);
    // The timeline, the time and the sound outline at ms.
    void showPosition(int ms);
    void updateTransport();
    // I, O: marks at the frame on show (the out mark after it); an out mark
    // before the in mark goes.
    void setMark(bool in);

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
    Transport* transport_ = nullptr;
    PreviewProxies* proxies_ = nullptr;
    std::unique_ptr<KeyDispatcher> keys_;

    QString path_;
    QString error_;
    orxa::MovieInfo info_;
    bool audioOnly_ = false;
    int scan_ = 0;
    bool autoPlay_ = false;
    // Transport keys pressed while the movie opens, run once it is open.
    bool opening_ = false;
    std::vector<orxkeys::KeyCommand> keysWhileOpening_;
    // The source's I/O marks in ms (-1: none), reset by each movie.
    int markIn_ = -1;
    int markOut_ = -1;
    // The viewport has painted a frame of the open movie.
    bool pictureShown_ = false;
};

}  // namespace trackdesk
