/*
 * Opens one movie at a time and ties its picture, waveform, timeline, time text, thumbnails and
 * keys to a single Transport. loadMovie() clears the old movie and starts a scan, whose results
 * come back as signals carrying the scan's number; onInfo() then builds the player item and hands
 * it to the transport, or ends in failOpen(). From there positions flow from the transport to the
 * display through showPosition(), while buttons, slider and keys drive playback the other way.
 * Keys other than those for sound are held while a movie opens and replayed at the end.
 */
#include "editor_widget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "full_screen_controls.h"
#include "info_line.h"
#include "key_dispatcher.h"
#include "open_failure.h"
#include "playback_engine.h"
#include "preview_proxies.h"
#include "preview_view.h"
#include "reelview/player_item2.h"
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
constexpr int kSecondMs = 1000;
constexpr int kLongJumpMs = 10 * 1000;
const FrameGrid kNoMovieGrid;

QToolButton* transportButton(QStyle::StandardPixmap icon, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    // A click leaves the keyboard focus where it was; a focused button would take Space as a press
    // of its own.
    b->setFocusPolicy(Qt::NoFocus);
    // Disabled until updateTransport() finds a movie loaded.
    b->setEnabled(false);
    return b;
}

}  // namespace

EditorWidget::EditorWidget(QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent),
      statusBar_(statusBar),
      scanner_(new MovieScanner(this)),
      transport_(new Transport(this)),
      proxies_(new PreviewProxies(transport_, statusBar, this)) {
    setObjectName(QStringLiteral("Trackdesk.Editor"));
    // Must come before the connections below, which use the widgets it makes.
    buildUi();
    connect(scanner_, &MovieScanner::infoReady, this, &EditorWidget::onInfo);
    connect(scanner_, &MovieScanner::thumbnailReady, this, &EditorWidget::onThumbnail);
    connect(scanner_, &MovieScanner::waveformReady, this, &EditorWidget::onWaveform);
    connect(thumbnails_, &ThumbnailStrip::seekRequested, this, &EditorWidget::seek);
    connect(waveform_, &WaveformView::seekRequested, this, &EditorWidget::seek);
    connect(transport_, &Transport::positionChanged, this, &EditorWidget::showPosition);
    connect(transport_, &Transport::statusChanged, this, &EditorWidget::showStatus);
    connect(transport_, &Transport::transportChanged, this, &EditorWidget::updateTransport);
    // The item's rectangle is in the viewport's logical pixels, and the device pixel ratio turns
    // it into real ones: 960x540 at a ratio of 1.5 asks for 1440x810.
    connect(transport_, &Transport::playbackStarted, this, [this] {
        view_->resetPaintTime();
        // Large pictures play decoded straight to the size they are shown at.
        if (orxa::PlayerItem2* item = transport_->item())
            item->setPlaybackSize(view_->itemRectInViewport().size() * devicePixelRatioF());
        emit playbackStarted();
    });
    connect(transport_, &Transport::picturePlaced, this, &EditorWidget::picturePlaced);
    // The transport owns the item and the view only points to it, so the view has to let go before
    // the item is closed.
    connect(transport_, &Transport::itemClosing, this, [this] { view_->setItem(nullptr); });
    view_->setOnPainted([this] { onPainted(); });
    // Double clicks on the picture arrive at the viewport rather than at the view, so the filter
    // for full screen has to sit there.
    view_->viewport()->installEventFilter(this);
    waveform_->installEventFilter(this);
    keys_ = std::make_unique<KeyDispatcher>(this, [this](KeyCommand c) { runKey(c); });
}

EditorWidget::~EditorWidget() {
    // The dispatcher's callback runs keys on this object, so it goes before the movie is taken
    // down.
    keys_.reset();
    // Closed here while view_ still exists for the itemClosing connection; the child widgets are
    // deleted later, by the base class.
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
    connect(playButton_, &QToolButton::clicked, transport_, &Transport::togglePlay);
    connect(previousButton_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { step(1); });

    timeline_ = new TimelineSlider(this);
    timeline_->setObjectName(QStringLiteral("Trackdesk.Timeline"));
    timeline_->setEnabled(false);
    connect(timeline_, &TimelineSlider::pressedAt, transport_, &Transport::timelinePressed);
    connect(timeline_, &TimelineSlider::draggedTo, transport_, &Transport::timelineDragged);
    connect(timeline_, &TimelineSlider::releasedAt, transport_, &Transport::timelineReleased);
    connect(timeline_, &TimelineSlider::wheelNotches, this, [this](int notches) { step(notches); });

    timeDisplay_ = new TimeDisplay(this);
    timeline_->setTimeText([this](int ms) { return timeDisplay_->textAt(ms); });

    volume_ = new VolumeControl(this);
    // The gain is applied before the signal goes out, so listeners hear of a volume already in
    // force.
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

    // Everything below the picture sits in one widget, which FullScreenControls receives together
    // with the layout that holds it.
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
    // The picture and the waveform have the same stretch, but onInfo() shows only one of them, and
    // that one takes the spare height.
    layout->addWidget(view_, 1);
    layout->addWidget(waveform_, 1);
    layout->addWidget(controls_);
    fullScreen_ = new FullScreenControls(this, controls_, layout);
}

// Leaves the banner, the marks and path_ alone: loadMovie() resets those itself, and failOpen()
// still needs the path afterwards. It must also work with nothing open, since loadMovie() calls it
// every time.
void EditorWidget::closeMovie() {
    scanner_->cancel();
    proxies_->movieClosed();
    transport_->close();
    info_ = orxa::MovieInfo();
    audioOnly_ = false;
    // Lets onPainted() release the thumbnails once more for the next movie.
    pictureShown_ = false;
}

// Expects closeMovie() to have run: updateTransport() then finds no item and disables the
// controls, and showPosition() finds audioOnly_ false and skips the waveform.
void EditorWidget::resetDisplay() {
    timeline_->setRange(0, 0);
    timeDisplay_->setMovie(kNoMovieGrid, 0);
    showPosition(0);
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
    // -1 stands for no mark, because 0 is a real position, the start of the movie.
    markIn_ = markOut_ = -1;
    timeline_->setMarks(-1, -1);
    error_.clear();
    message_->hide();
    // From here runKey() holds keys back until onInfo() or failOpen() ends the opening.
    opening_ = true;
    keysWhileOpening_.clear();
    infoLabel_->setText(translated("Opening %1…", "opening").arg(QFileInfo(path).fileName()));
    // Results of an earlier scan may still arrive after a new movie is asked for. They carry
    // another number, and the handlers drop them by comparing it with this one.
    scan_ = scanner_->scan(path, kThumbnails, kThumbnailSize);
}

// Held keys are thrown away, not run, as there is no movie for them. The empty path in
// movieChanged() tells listeners that nothing is open.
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
    // Owned locally until open() takes it, so an item that refuses the movie is freed on return
    // and never reaches the view or the transport.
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
    // Set before the transport opens, because its position signal leads to showPosition(), which
    // reads both info_ and audioOnly_.
    info_ = facts.info;
    audioOnly_ = facts.audioOnly();
    // The view takes its plain pointer first; after the move into open() the local one is empty.
    view_->setItem(item.get());
    transport_->open(std::move(item), durationMs, movieGrid(facts.info.fps, facts.firstFrameMs),
                     audioOnly_);
    applyVolume();

    infoLabel_->setText(infoLine(facts));
    // Without a picture width the strip gets no places at all.
    thumbnails_->reset(width > 0 ? kThumbnails : 0, QSize(width, facts.info.height), durationMs);
    view_->setVisible(!audioOnly_);
    waveform_->setVisible(audioOnly_);
    // The range and the time format are set before seek(0), so that the first position has
    // something to be shown against.
    timeline_->setRange(0, durationMs);
    if (audioOnly_)
        timeDisplay_->setSound(facts.sampleRate, durationMs);
    else
        timeDisplay_->setMovie(transport_->grid(), durationMs);
    // A readable movie can still carry a failure, for streams that cannot be decoded; it becomes a
    // note here and does not end the opening.
    showOpened(facts.failure);
    proxies_->movieOpened(path_, !audioOnly_);
    seek(0);
    updateTransport();
    emit movieChanged(path_);
    // Cleared before the replay, or runKey() would store the keys again instead of running them.
    opening_ = false;
    // Keys pressed while it opened take the place of autoplay: the hand came first.
    const std::vector<KeyCommand> keys = std::move(keysWhileOpening_);
    // A moved-from vector may hold anything, so it is emptied explicitly.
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

bool EditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == view_->viewport() || watched == waveform_)) {
        emit fullScreenRequested();
        // The double click ends here and does not reach the watched widget.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorWidget::setLoop(bool on) { transport_->setLoop(on); }

void EditorWidget::setUseProxies(bool on) { proxies_->setEnabled(on); }

void EditorWidget::setKeys(const orxkeys::KeyMap& keys) { keys_->setKeys(keys); }

// Both the key dispatcher and the replay in onInfo() come through here. Sound keys work at once
// even while a movie opens, as the volume does not depend on it. Other keys are held in the order
// pressed, and those after the 64th are dropped.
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
            // The target is not limited here: from 400 ms it is -600, so jumpTo() can be handed
            // times outside the movie.
            jumpTo(transport_->positionMs() - kSecondMs);
            return;
        case KeyCommand::SecondForward:
            jumpTo(transport_->positionMs() + kSecondMs);
            return;
        case KeyCommand::TenSecondsBackward:
            jumpTo(transport_->positionMs() - kLongJumpMs);
            return;
        case KeyCommand::TenSecondsForward:
            jumpTo(transport_->positionMs() + kLongJumpMs);
            return;
        case KeyCommand::FirstFrame:
            jumpTo(0);
            return;
        case KeyCommand::LastFrame:
            jumpTo(transport_->lastFrameMs());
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
        case KeyCommand::MarkIn:
        case KeyCommand::MarkOut:
            return setMark(command == KeyCommand::MarkIn);
        case KeyCommand::AppendToProject:
            // An unset mark goes out as -1, so receivers have to expect that value.
            if (transport_->item()) emit appendRequested(path_, markIn_, markOut_);
            return;
        default:
            return;  // keys of the main window
    }
}

// The in mark is the position itself, while the out mark lies one frame later, so that the frame
// shown is part of the marked stretch. At 25 fps an out mark set at 1000 ms is stored as 1040, or
// as the movie's duration if that is less.
void EditorWidget::setMark(bool in) {
    if (!transport_->item()) return;
    const int at = transport_->positionMs();
    // Adding a half before the cut rounds to the nearest millisecond: 30 fps gives 33, 24 fps
    // gives 42. Without a frame rate the out mark is the position itself.
    const int frameMs = info_.fps > 0 ? static_cast<int>(1000.0 / info_.fps + 0.5) : 0;
    if (in)
        markIn_ = at;
    else
        markOut_ = std::min(at + frameMs, info_.durationMs);
    // The newer mark wins: with the in mark at 2000, an out mark stored as 1540 clears the in
    // mark. Equal marks count as out of order too, since they enclose nothing.
    if (markIn_ >= 0 && markOut_ >= 0 && markOut_ <= markIn_) (in ? markOut_ : markIn_) = -1;
    timeline_->setMarks(markIn_, markOut_);
}

void EditorWidget::setVolume(int percent, bool muted) {
    volume_->setPercent(percent);
    volume_->setMuted(muted);
}

// Muting sets only the gain to 0 and keeps the percentage, so unmuting brings the old volume back;
// 80 percent is a gain of 0.8.
void EditorWidget::applyVolume() {
    // The item mixes at unity; the engine ramps the volume so that no change clicks.
    transport_->setGain(volume_->muted() ? 0.0 : volume_->percent() / 100.0);
}

void EditorWidget::showPosition(int ms) {
    timeline_->showPosition(ms);
    timeDisplay_->setPosition(ms);
    if (audioOnly_) waveform_->setPosition(ms, info_.durationMs);
}

// Reads everything afresh from the transport, so it can be called after any change, also with
// nothing loaded.
void EditorWidget::updateTransport() {
    const bool loaded = transport_->item() != nullptr;
    const bool playing = transport_->playing();
    for (QWidget* w : {static_cast<QWidget*>(playButton_), static_cast<QWidget*>(timeline_)})
        w->setEnabled(loaded);
    // Frame steps need pictures.
    previousButton_->setEnabled(loaded && !audioOnly_);
    nextButton_->setEnabled(loaded && !audioOnly_);
    // Playing backward is asked for separately, so the button shows Pause in both directions.
    playButton_->setIcon(style()->standardIcon(
        playing || transport_->reversing() ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    view_->setSmooth(!playing);
}

// Calls releaseThumbnails() once per movie, at the first paint with a picture in place; paints
// while the image is still empty do not count.
void EditorWidget::onPainted() {
    const orxa::PlayerItem2* item = transport_->item();
    if (!pictureShown_ && item && !item->currentImageSize(false).isEmpty()) {
        pictureShown_ = true;
        scanner_->releaseThumbnails();
    }
    if (!transport_->playing()) return;
    // The engine is used only past the playing() check, so framePainted() goes out only during
    // playback.
    const PlaybackEngine& engine = *transport_->engine();
    emit framePainted(engine.frameInPlace(), engine.lastFrameIndex());
}

// Saves the picture as the viewport draws it, at its size on screen and not the movie's own. It is
// false with no movie or no visible area, and also when the file cannot be written.
bool EditorWidget::grabPreview(const QString& path) const {
    const QRect area = view_->itemRectInViewport();
    if (!transport_->item() || area.isEmpty()) return false;
    return view_->viewport()->grab(area).save(path, "PNG");
}

}  // namespace trackdesk
