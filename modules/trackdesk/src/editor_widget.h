#pragma once
// Trackdesk's editor area: the movie preview, the transport (play/pause, frame
// steps, a scrubbing slider, time), the volume, the movie's information and a
// strip of thumbnails. Lives on the GUI thread; decoding for playback, the
// movie information and the thumbnails run on threads of their own.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "movie_scanner.h"
#include "reelview/movie_info.h"

class QLabel;
class QSlider;
class QStatusBar;
class QTimer;
class QToolButton;

namespace orxa {
class PlayerItem2;
}

namespace trackdesk {

class PlaybackEngine;
class PreviewView;
class ThumbnailStrip;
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
    void setLoop(bool on) { loop_ = on; }
    void play();
    void pause();
    void togglePlay();
    // Shows the frame at ms (pausing playback).
    void seek(int ms);
    void step(int frames);

    // "key=value" texts describing what the editor shows, for tests and tools.
    QStringList state() const;
    // Saves the picture the preview shows (the movie's area only) as PNG.
    bool grabPreview(const QString& path) const;

signals:
    // The movie on show: its path once it is open, empty when none is.
    void movieChanged(const QString& path);
    // A double-click on the picture (or the sound outline).
    void fullScreenRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void onInfo(int scan, const MovieFacts& facts);
    void onWaveform(int scan, const Waveform& waveform);
    void failOpen(const OpenFailure& failure);
    // Back to the look of an editor without a movie.
    void resetDisplay();
    void onThumbnail(int scan, int index, int timeMs, const QImage& image);
    void onSliderMoved(int ms);
    void onPainted();
    void onPlaybackEnded(int session);
    void closeMovie();
    void showError(const QString& text);
    void showStatus(const QString& text);
    void setPosition(int ms);
    void updateTransport();
    int frameStartAt(int ms) const;

    QStatusBar* statusBar_;
    QLabel* message_ = nullptr;
    PreviewView* view_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QSlider* positionSlider_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    ThumbnailStrip* thumbnails_ = nullptr;
    WaveformView* waveform_ = nullptr;
    MovieScanner* scanner_ = nullptr;
    QTimer* tick_ = nullptr;

    // The engine drives the item from its threads: it goes first.
    std::unique_ptr<orxa::PlayerItem2> item_;
    std::unique_ptr<PlaybackEngine> engine_;

    QString path_;
    QString error_;
    orxa::MovieInfo info_;
    bool audioOnly_ = false;
    int scan_ = 0;
    int session_ = 0;
    int positionMs_ = 0;
    int shownMs_ = -1;
    bool sliderByCode_ = false;
    bool autoPlay_ = false;
    bool loop_ = false;
    // The viewport has painted a frame of the open movie.
    bool pictureShown_ = false;
    // Frames the viewport actually painted during the current playback.
    int presented_ = 0;
    int lastPresentedIndex_ = -1;
};

}  // namespace trackdesk
