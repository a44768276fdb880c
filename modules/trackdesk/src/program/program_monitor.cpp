/*
 * Shows the rendered project and advances it in two ways: playback, timed by clock_, and a silent
 * shuttle that steps frame by frame. Starting one ends the other, and both share ticker_. The
 * preview works on its own thread and posts takeReady() to this one, which takes pictures while
 * paused or stepping; during playback tick() takes them when due. position_ is the frame asked for
 * or reached, shownFrame_ the one held in image_, and the two differ while a render is under way.
 * moveTo() reports its move through positionChanged, while showFrame() follows the playhead
 * silently.
 */
#include "program_monitor.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "key_dispatcher.h"
#include "monitor_overlay.h"
#include "playback_clock.h"
#include "program_sound.h"
#include "render/project_preview.h"
#include "reverse_shuttle.h"
#include "texts.h"

namespace trackdesk {
namespace {

using Steady = std::chrono::steady_clock;
using orxkeys::KeyCommand;

// How often the monitor looks for the frame due: well inside a frame interval.
constexpr int kTickMs = 4;

// "hh:mm:ss:ff" at the project's rate.
QString timecode(int64_t frame, orxt::Rate rate) {
    // Rounds the rate to whole frames per second, at least 1 so that the divisions below never
    // meet zero. 30000/1001 gives 30500 / 1001 = 30, and frame 1799 then reads 00:00:59:29.
    const int64_t fps =
        std::max<int64_t>(1, (rate.num + rate.den / 2) / std::max<int64_t>(1, rate.den));
    const int64_t seconds = frame / fps;
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60),
                             static_cast<long long>(seconds % 60),
                             static_cast<long long>(frame % fps));
}

}  // namespace

ProgramMonitor::ProgramMonitor(QWidget* parent)
    : QWidget(parent),
      preview_(std::make_unique<orxr::ProjectPreview>()),
      clock_(std::make_unique<PlaybackClock>()) {
    setObjectName(QStringLiteral("programMonitor"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("programTime"));
    time_->setAlignment(Qt::AlignCenter);
    layout->addWidget(time_);
    // Built after the preview and the clock, since it is given pointers to both.
    sound_ = std::make_unique<ProgramSound>(preview_.get(), clock_.get());
    // Pictures and sound arrive on the preview's thread: looked at on this one.
    preview_->setOnReady([this] {
        QMetaObject::invokeMethod(
            this, [this] { takeReady(); }, Qt::QueuedConnection);
    });
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &ProgramMonitor::tick);
    keys_ = std::make_unique<KeyDispatcher>(this, [this](KeyCommand c) { runKey(c); });
    time_->setText(timecode(0, rate_));
}

ProgramMonitor::~ProgramMonitor() {
    overlay_ = nullptr;  // a child of this widget, deleted after this
    keys_.reset();
    ticker_.stop();
    // The sound's thread reads the preview: it ends first.
    sound_.reset();
    // The callback captures this object, so it is taken away before the preview is destroyed.
    preview_->setOnReady(nullptr);
    preview_.reset();
}

int64_t ProgramMonitor::preparedReaders() const { return preview_->preparedReaders(); }

int ProgramMonitor::msAtFrame(int64_t frame) const {
    // The first whole millisecond inside the frame, so frameAtMs gives it back.
    const __int128 num = static_cast<__int128>(frame) * 1000 * rate_.den;
    // Rounds up. At 30000/1001, frame 1 begins at 33.37 ms and gives 34; frameAtMs(34) is 1020000
    // / 1001000 = 1, whereas 33 would fall back to frame 0.
    return static_cast<int>((num + rate_.num - 1) / rate_.num);
}

int64_t ProgramMonitor::frameAtMs(int ms) const {
    return static_cast<int64_t>(static_cast<__int128>(ms) * rate_.num /
                                (1000 * static_cast<__int128>(rate_.den)));
}

void ProgramMonitor::setProject(const orxt::Project& project, const QString& baseDir) {
    // Kept before pause() clears it, so that playback can go on with the edited project.
    const bool wasPlaying = playing_;
    if (playing_) pause();
    rate_ = project.format.frameRate;
    frameSize_ = QSize(project.format.width, project.format.height);
    sampleRate_ = project.format.sampleRate;
    frames_ = project.durationFrames();
    preview_->setProject(project, baseDir.toStdString());
    preview_->setViewSize(pictureArea().width(), pictureArea().height());
    error_.clear();
    rerender_ = true;  // the frame on show may have changed with the edit
    if (frames_ == 0) {
        // Nothing to show: not the last project's picture either.
        image_ = QImage();
        shownFrame_ = -1;
        update();
    }
    // An edit may have shortened the project: position 120 in one now 100 frames long becomes 99.
    // The inner max keeps the upper bound at 0 for an empty project.
    position_ = std::clamp<int64_t>(position_, 0, std::max<int64_t>(0, frames_ - 1));
    if (wasPlaying) {
        play();
    } else {
        // rerender_ is set by now, so the frame is asked for again even though its number is
        // unchanged.
        showFrame(position_);
    }
}

// Sends no positionChanged: the caller is the one moving the playhead.
void ProgramMonitor::showFrame(int64_t frame) {
    if (playing_) return;  // the playhead follows the playback, not the other way
    if (shuttle_ != 0 && frame == position_) return;  // the step asked for it already
    frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, frames_ - 1));
    if (frame == position_ && frame == shownFrame_ && !rerender_) return;  // on show already
    rerender_ = false;
    position_ = frame;
    preview_->show(frame);
    time_->setText(timecode(frame, rate_));
}

void ProgramMonitor::play() {
    stopShuttle();
    if (playing_ || frames_ == 0) return;
    if (position_ >= frames_ - 1) position_ = 0;  // from the end, play again from the start
    playing_ = true;
    // Both start afresh, so the first frame painted in this run is recorded whatever its number.
    shown_.clear();
    painted_ = -1;
    haveSound_ = sound_->open(sampleRate_);
    preview_->play(position_);
    // The sound's first sample, in whole milliseconds of project time.
    const int fromMs = static_cast<int>(preview_->firstSample(position_) * 1000 / sampleRate_);
    // With a sound device, sound_ gets the start time and tick() holds the pictures back while the
    // clock waits for sound. Without one, the clock runs from the steady clock at once.
    if (haveSound_) {
        sound_->play(fromMs);
    } else {
        clock_->start(fromMs, false, Steady::now());
    }
    ticker_.start();
    emit playingChanged(true);
    emit statusChanged(translated("Playing", "playing"));
}

void ProgramMonitor::pause() {
    // At most one of the shuttle and playback is running, so after a stopped shuttle the next line
    // returns. With neither running, pause() does nothing and sends nothing.
    if (stopShuttle()) emit statusChanged(translated("Paused", "paused"));
    if (!playing_) return;
    // Cleared before the signals below, as their receivers may call back in and have to find the
    // monitor paused.
    playing_ = false;
    ticker_.stop();
    if (haveSound_) sound_->pause();
    // The frame on screen is where the playback stopped, and stays.
    if (shownFrame_ >= 0) position_ = shownFrame_;
    preview_->stop();
    emit playingChanged(false);
    emit positionChanged(position_);
    emit statusChanged(translated("Paused", "paused"));
}

std::optional<double> ProgramMonitor::heardMsAt(Steady::time_point at) const {
    if (!playing_) return std::nullopt;
    return clock_->movieMsAt(at);
}

void ProgramMonitor::togglePlay() { playing_ || shuttle_ != 0 ? pause() : play(); }

void ProgramMonitor::shuttleForward() {
    // A running forward shuttle goes from 2 to 4 and stays at 4.
    if (shuttle_ > 0) return startShuttle(std::min(shuttle_ * 2, ReverseShuttle::kMaxSpeed));
    if (!playing_) return play();  // from backward or paused: 1×, with sound
    // A press during normal playback changes over to silent stepping at twice the rate.
    startShuttle(2);
}

void ProgramMonitor::shuttleBackward() {
    // Backward speeds are negative, so max() is the cap here: -1, -2, -4, and then max(-8, -4) =
    // -4.
    if (shuttle_ < 0) return startShuttle(std::max(shuttle_ * 2, -ReverseShuttle::kMaxSpeed));
    startShuttle(-1);
}

void ProgramMonitor::startShuttle(int speed) {
    if (frames_ == 0) return;
    if (playing_) pause();  // the frame on show is where the stepping starts
    // A fresh start has no frame to wait for. A change of speed or direction keeps shuttleAsked_,
    // so a frame still being rendered is waited for.
    if (shuttle_ == 0) shuttleAsked_ = -1;
    shuttle_ = speed;
    // Makes the first step due at the next tick.
    shuttleStepAt_ = Steady::now();
    ticker_.start();
    emit statusChanged(speed > 0 ? translated("Playing %1×", "playing_fast").arg(speed)
                                 : translated("Playing backward %1×", "reverse").arg(-speed));
}

// The result tells pause() whether a shuttle was running and a status message is due.
bool ProgramMonitor::stopShuttle() {
    if (shuttle_ == 0) return false;
    shuttle_ = 0;
    if (!playing_) ticker_.stop();
    return true;
}

void ProgramMonitor::shuttleStep() {
    const auto now = Steady::now();
    // The frame asked for last is not on show yet: a slow render lowers the rate.
    if (now < shuttleStepAt_ || (shuttleAsked_ >= 0 && shownFrame_ != shuttleAsked_)) return;
    const int64_t next = position_ + (shuttle_ > 0 ? 1 : -1);
    if (next < 0 || next > frames_ - 1) {
        pause();  // at the start or the end, as the Source view stops there
        return;
    }
    const double fps = double(rate_.num) / double(std::max<int64_t>(1, rate_.den));
    // At 25 frames/s and speed 4 the next step is due after 1e6 / 100 = 10000 µs. It counts from
    // now and not from the last due time, so late steps are not made up in a burst.
    shuttleStepAt_ = now + std::chrono::microseconds(static_cast<int64_t>(
                               1e6 / (std::max(1.0, fps) * std::abs(shuttle_))));
    shuttleAsked_ = next;
    moveTo(next);
}

void ProgramMonitor::step(int64_t frames) {
    // Pausing playback first sets position_ to the frame on screen, so the step counts from what
    // the user sees.
    pause();
    jumpTo(position_ + frames);
}

void ProgramMonitor::jumpTo(int64_t frame) {
    // Only playback resumes after the jump; a shuttle ends with pause().
    const bool wasPlaying = playing_;
    pause();
    moveTo(std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, frames_ - 1)));
    if (wasPlaying) play();
}

// Takes the frame as it is, so callers keep it in range. position_ is set before the signal
// because the session may answer with showFrame(), which during a shuttle ignores a frame equal to
// position_.
void ProgramMonitor::moveTo(int64_t frame) {
    position_ = frame;
    preview_->show(frame);
    time_->setText(timecode(frame, rate_));
    emit positionChanged(frame);
}

void ProgramMonitor::runKey(KeyCommand command) {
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
        case KeyCommand::FirstFrame:
            jumpTo(0);
            return;
        case KeyCommand::LastFrame:
            // In an empty project this asks for -1, which jumpTo() limits to 0.
            jumpTo(frames_ - 1);
            return;
        default:
            return;
    }
}

void ProgramMonitor::tick() {
    if (shuttle_ != 0) return shuttleStep();
    if (!playing_) return;
    // Until the sound has begun, the clock gives no time to choose a picture by.
    if (clock_->waitingForSound()) return;
    const int64_t due = frameAtMs(clock_->read(Steady::now()));
    if (due >= frames_) {
        // Played to the end: the last frame stays, as End leaves it.
        orxr::PreviewPicture last;
        // The last frame may not have been taken by an earlier tick, so it is fetched once more
        // before pause() settles on shownFrame_.
        if (preview_->takePictureUpTo(frames_ - 1, &last)) {
            image_ = QImage(last.rgba.data(), last.width, last.height, last.width * 4,
                            QImage::Format_RGBA8888)
                         .copy();
            shownFrame_ = last.frame;
            update();
        }
        pause();
        return;
    }
    orxr::PreviewPicture picture;
    // With no new picture ready, the one on show stays and the position with it.
    if (!preview_->takePictureUpTo(due, &picture)) return;
    // A QImage built on outside memory does not own it, and the picture is local to this call:
    // without copy() the image would point at freed pixels.
    image_ = QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                    QImage::Format_RGBA8888)
                 .copy();
    shownFrame_ = picture.frame;
    // The position follows the picture taken, not the clock: with frame 12 due and 10 the newest
    // ready, it reads 10.
    position_ = picture.frame;
    time_->setText(timecode(picture.frame, rate_));
    // repaint() draws at once, where update() would wait for the event loop, so paintEvent() notes
    // the time close to when the frame was due.
    repaint();
    emit positionChanged(picture.frame);
}

void ProgramMonitor::takeReady() {
    const orxr::Status s = preview_->lastError();
    error_ = QString::fromStdString(s.message);
    if (!s.ok()) {
        // A failed render ends playback, and paintEvent() then draws the message in place of the
        // picture.
        if (playing_) pause();
        update();
        return;
    }
    if (playing_) return;  // the ticker takes them when they are due
    orxr::PreviewPicture picture;
    // The loop below empties the queue and keeps the last picture, so after several quick requests
    // only the newest is shown.
    bool took = false;
    while (preview_->takePicture(&picture)) took = true;
    // An earlier notice may already have taken everything, which leaves this one nothing to do.
    if (!took) return;
    image_ = QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                    QImage::Format_RGBA8888)
                 .copy();
    shownFrame_ = picture.frame;
    ++picturesTaken_;
    update();
}

QRect ProgramMonitor::pictureArea() const {
    // Above the time, which has a line of its own.
    return QRect(0, 0, width(), std::max(1, height() - time_->sizeHint().height()));
}

QRect ProgramMonitor::pictureRect() const {
    if (image_.isNull()) return QRect();
    const QRect area = pictureArea();
    // Fits the picture and centers it: 1920 × 1080 in an area of 800 × 600 becomes 800 × 450 with
    // 75 pixels free above and below.
    const QSize fitted = image_.size().scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
                 fitted);
}

void ProgramMonitor::setOverlay(MonitorOverlay* overlay) {
    overlay_ = overlay;
    setMouseTracking(overlay != nullptr);  // the cursor tells which handle is under it
    update();
}

void ProgramMonitor::mousePressEvent(QMouseEvent* event) {
    // The overlay takes presses only while playback is off. One it declines goes to the widget's
    // default handling.
    if (overlay_ && !playing_ && event->button() == Qt::LeftButton &&
        overlay_->press(event->localPos(), pictureRect(), event->modifiers())) {
        overlayDrag_ = true;
        return;
    }
    QWidget::mousePressEvent(event);
}

void ProgramMonitor::mouseMoveEvent(QMouseEvent* event) {
    // A drag already begun keeps getting its moves even if playback starts meanwhile, so the
    // overlay can follow it up to the release.
    if (overlay_ && (overlayDrag_ || !playing_)) {
        overlay_->move(event->localPos(), pictureRect(), event->modifiers());
        // During a drag the cursor keeps its shape, even when the pointer leaves the handle.
        setCursor(overlayDrag_ ? cursor().shape()
                               : overlay_->cursorAt(event->localPos(), pictureRect()));
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ProgramMonitor::mouseReleaseEvent(QMouseEvent* event) {
    if (overlayDrag_ && event->button() == Qt::LeftButton) {
        overlayDrag_ = false;
        overlay_->release(event->localPos(), pictureRect(), event->modifiers());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ProgramMonitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    preview_->setViewSize(pictureArea().width(), pictureArea().height());
    // The paused picture was rendered for the old size and is asked for again; playback brings new
    // pictures by itself.
    if (!playing_ && frames_ > 0) preview_->show(position_);
}

void ProgramMonitor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!error_.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, error_);
        return;
    }
    if (image_.isNull()) return;
    const QRect target = pictureRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
    if (overlay_ && !playing_) overlay_->paint(painter, target);
    // Painting the same frame again, for instance after the window was uncovered, is not recorded
    // twice.
    if (playing_ && shownFrame_ != painted_) {
        shown_.painted(static_cast<int>(shownFrame_), Steady::now());
        painted_ = shownFrame_;
    }
}

}  // namespace trackdesk
