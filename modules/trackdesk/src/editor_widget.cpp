#include "editor_widget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "full_screen_controls.h"
#include "info_line.h"
#include "key_dispatcher.h"
#include "open_failure.h"
#include "picture_requests.h"
#include "playback_engine.h"
#include "preview_view.h"
#include "reelview/player_item2.h"
#include "reverse_shuttle.h"
#include "silent_playback_warning.h"
#include "texts.h"
#include "thumbnail_strip.h"
#include "time_display.h"
#include "timeline_slider.h"
#include "volume_control.h"
#include "waveform_view.h"

namespace trackdesk {
namespace {

using orxkeys::KeyCommand;

constexpr int kThumbnails = 10;
// Pictures a little larger than the strip shows them: icons scale down, never up.
const QSize kThumbnailSize(192, 108);
constexpr int kTickMs = 40;
constexpr int kSecondMs = 1000;
constexpr int kLongJumpMs = 10 * 1000;
const FrameGrid kNoMovieGrid;

QToolButton* transportButton(QStyle::StandardPixmap icon, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setEnabled(false);
    return b;
}

}  // namespace

EditorWidget::EditorWidget(QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent),
      statusBar_(statusBar),
      scanner_(new MovieScanner(this)),
      tick_(new QTimer(this)) {
    setObjectName(QStringLiteral("Trackdesk.Editor"));
    buildUi();
    connect(scanner_, &MovieScanner::infoReady, this, &EditorWidget::onInfo);
    connect(scanner_, &MovieScanner::thumbnailReady, this, &EditorWidget::onThumbnail);
    connect(scanner_, &MovieScanner::waveformReady, this, &EditorWidget::onWaveform);
    connect(thumbnails_, &ThumbnailStrip::seekRequested, this, &EditorWidget::seek);
    connect(waveform_, &WaveformView::seekRequested, this, &EditorWidget::seek);
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, [this] {
        if (playing()) setPosition(engine_->positionMs());
    });
    view_->setOnPainted([this] { onPainted(); });
    view_->viewport()->installEventFilter(this);
    waveform_->installEventFilter(this);
    keys_ = std::make_unique<KeyDispatcher>(this, [this](KeyCommand c) { runKey(c); });
}

EditorWidget::~EditorWidget() {
    keys_.reset();
    closeMovie();
}

void EditorWidget::buildUi() {
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Trackdesk.Message"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(
        QStringLiteral("QLabel { color: #ff6b6b; font-weight: bold; padding: 6px; }"));
    message_->hide();

    view_ = new PreviewView(this);
    // Files dropped on the picture go to the window, which opens them.
    view_->setAcceptDrops(false);
    view_->viewport()->setAcceptDrops(false);
    waveform_ = new WaveformView(this);
    waveform_->hide();
    connect(view_, &PreviewView::wheelNotches, this, [this](int notches) { step(notches); });

    playButton_ =
        transportButton(QStyle::SP_MediaPlay, translated("Play/Pause (Space)", "tip_play"), this);
    previousButton_ = transportButton(QStyle::SP_MediaSeekBackward,
                                      translated("Previous frame (Left)", "tip_prev"), this);
    nextButton_ = transportButton(QStyle::SP_MediaSeekForward,
                                  translated("Next frame (Right)", "tip_next"), this);
    connect(playButton_, &QToolButton::clicked, this, &EditorWidget::togglePlay);
    connect(previousButton_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { step(1); });

    timeline_ = new TimelineSlider(this);
    timeline_->setObjectName(QStringLiteral("Trackdesk.Timeline"));
    timeline_->setEnabled(false);
    connect(timeline_, &TimelineSlider::pressedAt, this, &EditorWidget::onTimelinePressed);
    connect(timeline_, &TimelineSlider::draggedTo, this, &EditorWidget::onTimelineDragged);
    connect(timeline_, &TimelineSlider::releasedAt, this, &EditorWidget::onTimelineReleased);
    connect(timeline_, &TimelineSlider::wheelNotches, this, [this](int notches) { step(notches); });

    timeDisplay_ = new TimeDisplay(this);
    timeline_->setTimeText([this](int ms) { return timeDisplay_->textAt(ms); });

    volume_ = new VolumeControl(this);
    connect(volume_, &VolumeControl::changed, this, [this](int percent, bool muted) {
        applyVolume();
        emit volumeChanged(percent, muted);
    });

    // The timeline has a row of its own, the whole width: the window's
    // narrowest still leaves it room to aim.
    auto* transport = new QHBoxLayout;
    transport->addWidget(previousButton_);
    transport->addWidget(playButton_);
    transport->addWidget(nextButton_);
    transport->addWidget(timeDisplay_);
    transport->addStretch(1);
    transport->addWidget(volume_);

    infoLabel_ = new QLabel(translated("No movie open. Use File > Open…", "no_movie"), this);
    infoLabel_->setObjectName(QStringLiteral("Trackdesk.Info"));
    thumbnails_ = new ThumbnailStrip(this);
    thumbnails_->reset(0, kThumbnailSize);

    controls_ = new QWidget(this);
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(timeline_);
    controls->addLayout(transport);
    controls->addWidget(infoLabel_);
    controls->addWidget(thumbnails_);

    // The picture gives way first when the window is small.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(message_);
    layout->addWidget(view_, 1);
    layout->addWidget(waveform_, 1);
    layout->addWidget(controls_);
    fullScreen_ = new FullScreenControls(this, controls_, layout);
}

void EditorWidget::closeMovie() {
    ++session_;
    tick_->stop();
    scanner_->cancel();
    reverse_.reset();
    engine_.reset();
    view_->setItem(nullptr);
    item_.reset();
    pictures_.reset();
    pictureMs_ = -1;
    pictureExact_ = false;
    info_ = orxa::MovieInfo();
    audioOnly_ = false;
    pictureShown_ = false;
    positionMs_ = 0;
    shownMs_ = -1;
    resumeAfterDrag_ = false;
}

void EditorWidget::resetDisplay() {
    timeline_->setRange(0, 0);
    timeDisplay_->setMovie(kNoMovieGrid, 0);
    setPosition(0);
    infoLabel_->setText(translated("No movie open. Use File > Open…", "no_movie"));
    thumbnails_->reset(0, kThumbnailSize);
    waveform_->clear();
    waveform_->hide();
    view_->show();
    view_->viewport()->update();
    updateTransport();
}

void EditorWidget::loadMovie(const QString& path) {
    closeMovie();
    resetDisplay();
    path_ = path;
    error_.clear();
    message_->hide();
    opening_ = true;
    keysWhileOpening_.clear();
    infoLabel_->setText(translated("Opening %1…", "opening").arg(QFileInfo(path).fileName()));
    scan_ = scanner_->scan(path, kThumbnails, kThumbnailSize);
}

void EditorWidget::failOpen(const OpenFailure& failure) {
    opening_ = false;
    keysWhileOpening_.clear();
    logOpenFailure(path_, failure);
    closeMovie();
    resetDisplay();
    showError(openFailureText(path_, failure));
    emit movieChanged(QString());
}

void EditorWidget::onInfo(int scan, const MovieFacts& facts) {
    if (scan != scan_) return;
    if (!facts.readable()) return failOpen(facts.failure);
    auto item = std::make_unique<orxa::PlayerItem2>();
    if (!item->setMovie(path_, false, false)) {
        OpenFailure refused;
        refused.kind = OpenFailure::Damaged;
        refused.cause =
            QStringLiteral("the movie item refused it (error %1)").arg(item->lastPlayerError());
        return failOpen(refused);
    }
    const int width = facts.info.width;
    const int durationMs = facts.info.durationMs;
    info_ = facts.info;
    audioOnly_ = facts.audioOnly();
    item_ = std::move(item);
    view_->setItem(item_.get());
    engine_ = std::make_unique<PlaybackEngine>(item_.get(), durationMs,
                                               movieGrid(facts.info.fps, facts.firstFrameMs));
    engine_->setLoop(loop_);
    pictures_ = std::make_unique<PictureRequests>(item_.get());
    connect(pictures_.get(), &PictureRequests::shown, this, &EditorWidget::onPictureShown);
    reverse_ = std::make_unique<ReverseShuttle>(engine_->grid(),
                                                [this](int ms) { pictures_->showExact(ms); });
    connect(reverse_.get(), &ReverseShuttle::moved, this, &EditorWidget::onReverseMoved);
    connect(reverse_.get(), &ReverseShuttle::reachedStart, this, [this] {
        showStatus(translated("Paused", "paused"));
        updateTransport();
    });
    applyVolume();

    infoLabel_->setText(infoLine(facts));
    thumbnails_->reset(width > 0 ? kThumbnails : 0, QSize(width, facts.info.height), durationMs);
    view_->setVisible(!audioOnly_);
    waveform_->setVisible(audioOnly_);
    timeline_->setRange(0, durationMs);
    if (audioOnly_)
        timeDisplay_->setSound(facts.sampleRate, durationMs);
    else
        timeDisplay_->setMovie(engine_->grid(), durationMs);
    showOpened(facts.failure);
    seek(0);
    updateTransport();
    emit movieChanged(path_);
    opening_ = false;
    // Keys pressed while it opened take the place of autoplay: the hand came first.
    const std::vector<KeyCommand> keys = std::move(keysWhileOpening_);
    keysWhileOpening_.clear();
    for (KeyCommand c : keys) runKey(c);
    if (autoPlay_ && keys.empty()) play();
}

void EditorWidget::onWaveform(int scan, const Waveform& waveform) {
    if (scan == scan_) waveform_->setWaveform(waveform);
}

void EditorWidget::onThumbnail(int scan, int index, int timeMs, const QImage& image) {
    if (scan == scan_) thumbnails_->setThumbnail(index, timeMs, image);
}

void EditorWidget::showError(const QString& text) {
    error_ = text;
    message_->setText(text);
    message_->show();
    showStatus(text);
}

void EditorWidget::showOpened(const OpenFailure& unplayable) {
    const QString note = undecodableStreamsText(path_, unplayable);
    if (note.isEmpty())
        return showStatus(translated("Opened %1", "opened").arg(QFileInfo(path_).fileName()));
    // The banner stays while the movie is open; the status bar moves on.
    logUndecodableStreams(path_, unplayable);
    message_->setText(note);
    message_->show();
    showStatus(note);
}

void EditorWidget::showStatus(const QString& text) {
    if (statusBar_) statusBar_->showMessage(text);
}

bool EditorWidget::playing() const { return engine_ && engine_->running(); }

bool EditorWidget::reversing() const { return reverse_ && reverse_->running(); }

int EditorWidget::shuttleSpeed() const {
    if (playing()) return forwardSpeed_;
    return reversing() ? -reverse_->speed() : 0;
}

const FrameGrid& EditorWidget::grid() const { return engine_ ? engine_->grid() : kNoMovieGrid; }

void EditorWidget::play() {
    if (!engine_ || engine_->running()) return;
    stopReverse();
    startAt(positionMs_ >= lastFrameMs() ? 0 : positionMs_);
}

void EditorWidget::shuttleForward() {
    if (!engine_) return;
    if (!playing()) return play();
    startAt(engine_->positionMs(), std::min(forwardSpeed_ * 2, ReverseShuttle::kMaxSpeed));
}

void EditorWidget::shuttleBackward() {
    if (!reverse_ || audioOnly_) return;
    if (reversing()) {
        reverse_->start(positionMs_, std::min(reverse_->speed() * 2, ReverseShuttle::kMaxSpeed));
        return;
    }
    if (playing()) pause();
    reverse_->start(positionMs_, 1);
    updateTransport();
}

void EditorWidget::onReverseMoved(int ms) {
    shownMs_ = ms;
    setPosition(ms);
    const double rate = reverse_->rate();
    showStatus(rate > 0 ? translated("Playing backward %1× · %2 frames/s", "reverse_rate")
                              .arg(reverse_->speed())
                              .arg(rate, 0, 'f', 1)
                        : translated("Playing backward %1×", "reverse").arg(reverse_->speed()));
}

bool EditorWidget::stopReverse() {
    if (!reversing()) return false;
    reverse_->stop();
    return true;
}

// Starts playback at ms; a running playback goes straight on from there.
void EditorWidget::startAt(int ms, int speed) {
    const int session = ++session_;
    forwardSpeed_ = speed;
    pictures_->cancel();
    view_->resetPaintTime();
    emit playbackStarted();
    engine_->start(
        ms,
        [this, session] {
            QMetaObject::invokeMethod(
                this, [this, session] { onPlaybackEnded(session); }, Qt::QueuedConnection);
        },
        speed);
    setPosition(ms);
    if (engine_->silent()) {
        warnSilentPlayback();
        showStatus(translated("No sound device: the preview plays without sound", "no_sound"));
    } else if (speed != 1)
        showStatus(translated("Playing %1×", "playing_fast").arg(speed));
    else
        showStatus(translated("Playing", "playing"));
    tick_->start();
    updateTransport();
}

void EditorWidget::pause() {
    if (stopReverse()) {
        showStatus(translated("Paused", "paused"));
        updateTransport();
        return;
    }
    if (!playing()) return;
    ++session_;
    tick_->stop();
    const int at = engine_->stop();
    shownMs_ = engine_->shownFrameMs();
    setPosition(at);
    showStatus(translated("Paused", "paused"));
    updateTransport();
}

void EditorWidget::togglePlay() {
    if (playing() || reversing())
        pause();
    else
        play();
}

bool EditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == view_->viewport() || watched == waveform_)) {
        emit fullScreenRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorWidget::setLoop(bool on) {
    loop_ = on;
    if (engine_) engine_->setLoop(on);
}

void EditorWidget::onPlaybackEnded(int session) {
    if (session != session_ || !engine_) return;
    if (loop_) {
        startAt(0);  // straight on from the start
        return;
    }
    tick_->stop();
    engine_->stop();
    shownMs_ = engine_->shownFrameMs();
    // The last frame is on screen: the time is its own, as after End.
    setPosition(lastFrameMs());
    showStatus(translated("End of the movie", "ended"));
    updateTransport();
}

int EditorWidget::frameStartAt(int ms) const { return grid().frameTime(grid().frameIndex(ms)); }

int EditorWidget::lastFrameMs() const { return frameStartAt(std::max(0, info_.durationMs - 1)); }

void EditorWidget::seek(int ms) { moveTo(ms, false); }

void EditorWidget::moveTo(int ms, bool stepping) {
    if (!item_) return;
    if (playing() || reversing()) pause();
    ms = std::clamp(ms, 0, std::max(0, info_.durationMs - 1));
    if (stepping)
        pictures_->stepTo(ms);
    else
        pictures_->showExact(ms);
    shownMs_ = frameStartAt(ms);
    setPosition(ms);
}

void EditorWidget::step(int frames) {
    if (!engine_ || frames == 0 || audioOnly_) return;
    if (playing() || reversing()) pause();
    const int index = std::max(0, grid().frameIndex(positionMs_) + frames);
    moveTo(std::min(grid().frameTime(index), lastFrameMs()), true);
}

void EditorWidget::jumpTo(int ms) {
    if (!engine_) return;
    ms = std::clamp(ms, 0, lastFrameMs());
    if (playing() && ms < lastFrameMs())
        startAt(ms, forwardSpeed_);
    else
        seek(ms);
}

void EditorWidget::setKeys(const orxkeys::KeyMap& keys) { keys_->setKeys(keys); }

void EditorWidget::runKey(KeyCommand command) {
    constexpr size_t kMaxKeysWhileOpening = 64;
    const bool sound = command == KeyCommand::VolumeUp || command == KeyCommand::VolumeDown ||
                       command == KeyCommand::Mute;
    if (opening_ && !sound) {
        if (keysWhileOpening_.size() < kMaxKeysWhileOpening) keysWhileOpening_.push_back(command);
        return;
    }
    switch (command) {
        case KeyCommand::PlayPause:
            togglePlay();
            return;
        case KeyCommand::ShuttleForward:
            shuttleForward();
            return;
        case KeyCommand::ShuttlePause:
            pause();
            return;
        case KeyCommand::ShuttleBackward:
            shuttleBackward();
            return;
        case KeyCommand::ChordStepBackward:
        case KeyCommand::StepBackward:
            step(-1);
            return;
        case KeyCommand::ChordStepForward:
        case KeyCommand::StepForward:
            step(1);
            return;
        case KeyCommand::SecondBackward:
            jumpTo(positionMs_ - kSecondMs);
            return;
        case KeyCommand::SecondForward:
            jumpTo(positionMs_ + kSecondMs);
            return;
        case KeyCommand::TenSecondsBackward:
            jumpTo(positionMs_ - kLongJumpMs);
            return;
        case KeyCommand::TenSecondsForward:
            jumpTo(positionMs_ + kLongJumpMs);
            return;
        case KeyCommand::FirstFrame:
            jumpTo(0);
            return;
        case KeyCommand::LastFrame:
            jumpTo(lastFrameMs());
            return;
        case KeyCommand::VolumeUp:
            volume_->stepBy(1);
            return;
        case KeyCommand::VolumeDown:
            volume_->stepBy(-1);
            return;
        case KeyCommand::Mute:
            volume_->toggleMute();
            return;
        default:
            return;  // keys of the main window
    }
}

// The hand takes the handle: playback stops without saying so, and resumes
// on release.
void EditorWidget::stopForHand() {
    ++session_;
    tick_->stop();
    engine_->stop();
    updateTransport();
}

void EditorWidget::onTimelinePressed(int ms) {
    if (!item_) return;
    stopReverse();
    resumeAfterDrag_ = playing();
    if (resumeAfterDrag_) stopForHand();
    onTimelineDragged(ms);
}

void EditorWidget::onTimelineDragged(int ms) {
    if (!item_) return;
    ms = std::clamp(ms, 0, std::max(0, info_.durationMs - 1));
    pictures_->scrubTo(ms);
    shownMs_ = frameStartAt(ms);
    setPosition(ms);
}

void EditorWidget::onTimelineReleased(int ms) {
    if (!item_) return;
    if (!resumeAfterDrag_) {
        seek(ms);
        return;
    }
    // Playback shows the exact frames from here on.
    resumeAfterDrag_ = false;
    startAt(std::clamp(ms, 0, lastFrameMs()), forwardSpeed_);
}

void EditorWidget::onPictureShown(int frameMs, bool exact, int requestedMs, int latencyMs) {
    pictureMs_ = frameMs;
    pictureExact_ = exact;
    if (exact && reverse_) reverse_->frameShown(requestedMs);
    emit picturePlaced(frameMs, exact, requestedMs, latencyMs);
}

void EditorWidget::setVolume(int percent, bool muted) {
    volume_->setPercent(percent);
    volume_->setMuted(muted);
}

void EditorWidget::applyVolume() {
    // The item mixes at unity; the engine ramps the volume so that no change clicks.
    if (engine_) engine_->setGain(volume_->muted() ? 0.0 : volume_->percent() / 100.0);
}

void EditorWidget::setPosition(int ms) {
    positionMs_ = ms;
    timeline_->showPosition(ms);
    timeDisplay_->setPosition(ms);
    if (audioOnly_) waveform_->setPosition(ms, info_.durationMs);
}

void EditorWidget::updateTransport() {
    const bool loaded = item_ != nullptr;
    for (QWidget* w : {static_cast<QWidget*>(playButton_), static_cast<QWidget*>(timeline_)})
        w->setEnabled(loaded);
    // Frame steps need pictures.
    previousButton_->setEnabled(loaded && !audioOnly_);
    nextButton_->setEnabled(loaded && !audioOnly_);
    playButton_->setIcon(style()->standardIcon(playing() || reversing() ? QStyle::SP_MediaPause
                                                                        : QStyle::SP_MediaPlay));
    view_->setSmooth(!playing());
}

void EditorWidget::onPainted() {
    if (!pictureShown_ && item_ && !item_->currentImageSize(false).isEmpty()) {
        pictureShown_ = true;
        scanner_->releaseThumbnails();
    }
    if (!playing()) return;
    emit framePainted(engine_->frameInPlace(), engine_->lastFrameIndex());
}

bool EditorWidget::grabPreview(const QString& path) const {
    const QRect area = view_->itemRectInViewport();
    if (!item_ || area.isEmpty()) return false;
    return view_->viewport()->grab(area).save(path, "PNG");
}

}  // namespace trackdesk
