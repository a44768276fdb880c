/*
 * Runs one movie through three helpers: an engine for forward playback, a requester for still and
 * dragged pictures, and a shuttle for backward steps. open() builds them around the item and
 * close() takes them down. While a movie is open, position changes go through setPosition(), which
 * tells the views. The engine reports the end of playback from its callback through a queued call,
 * and session_ is raised whenever playback starts, pauses or closes, so a report from an earlier
 * run is recognized and dropped.
 */
#include "transport.h"

#include <algorithm>

#include "picture_requests.h"
#include "playback_engine.h"
#include "reelview/player_item2.h"
#include "reverse_shuttle.h"
#include "silent_playback_warning.h"
#include "texts.h"

namespace trackdesk {
namespace {
// grid() returns a reference, so without an engine it needs an object that outlives the call.
const FrameGrid kNoMovieGrid;
}  // namespace

Transport::Transport(QObject* parent) : QObject(parent) {
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (playing()) setPosition(engine_->positionMs());
    });
}

Transport::~Transport() { close(); }

void Transport::open(std::unique_ptr<orxa::PlayerItem2> item, int durationMs, const FrameGrid& grid,
                     bool audioOnly) {
    close();
    durationMs_ = durationMs;
    audioOnly_ = audioOnly;
    item_ = std::move(item);
    engine_ = std::make_unique<PlaybackEngine>(item_.get(), durationMs, grid);
    // loop_ outlives the movie, so each new engine has to be told.
    engine_->setLoop(loop_);
    pictures_ = std::make_unique<PictureRequests>(item_.get());
    connect(pictures_.get(), &PictureRequests::shown, this, &Transport::onPictureShown);
    reverse_ = std::make_unique<ReverseShuttle>(engine_->grid(),
                                                [this](int ms) { pictures_->showMoving(ms); });
    connect(reverse_.get(), &ReverseShuttle::moved, this, &Transport::onReverseMoved);
    connect(reverse_.get(), &ReverseShuttle::reachedStart, this, [this] {
        emit statusChanged(translated("Paused", "paused"));
        emit transportChanged();
    });
}

// Also runs from open() and the destructor with nothing open; itemClosing is then not sent. loop_
// and useProxies_ carry over to the next movie.
void Transport::close() {
    ++session_;
    tick_.stop();
    reverse_.reset();
    engine_.reset();
    if (item_) emit itemClosing();
    item_.reset();
    pictures_.reset();
    pictureMs_ = -1;
    pictureExact_ = false;
    pictureProxy_ = false;
    proxyLoaded_ = false;
    durationMs_ = 0;
    audioOnly_ = false;
    positionMs_ = 0;
    shownMs_ = -1;
    resumeAfterDrag_ = false;
}

void Transport::setLoop(bool on) {
    loop_ = on;
    if (engine_) engine_->setLoop(on);
}

// The gain is not stored here: a call with no movie open has no effect.
void Transport::setGain(double gain) {
    if (engine_) engine_->setGain(gain);
}

void Transport::setProxyFile(const QString& path) {
    if (!item_ || audioOnly_) return;
    proxyLoaded_ = item_->setProxy(path);
    applyProxy();
}

void Transport::setUseProxies(bool on) {
    useProxies_ = on;
    applyProxy();
}

bool Transport::proxyActive() const { return useProxies_ && proxyLoaded_ && item_; }

void Transport::applyProxy() {
    if (!item_) return;
    const bool active = proxyActive();
    pictures_->setProxy(active);
    engine_->setProxyActive(active);
    // A proxy picture left on show while paused gives way to the movie's.
    if (!active && pictureProxy_ && !playing() && !reversing()) pictures_->showMovieFrame(shownMs_);
}

// Callers set shownMs_ from the engine first, since that is the frame asked for here.
void Transport::showStillAfterPlayback(bool wasReduced) {
    if (wasReduced && shownMs_ >= 0) pictures_->showMovieFrame(shownMs_);
}

bool Transport::playing() const { return engine_ && engine_->running(); }

bool Transport::reversing() const { return reverse_ && reverse_->running(); }

int Transport::shuttleSpeed() const {
    if (playing()) return forwardSpeed_;
    return reversing() ? -reverse_->speed() : 0;
}

const FrameGrid& Transport::grid() const { return engine_ ? engine_->grid() : kNoMovieGrid; }

int Transport::frameStartAt(int ms) const { return grid().frameTime(grid().frameIndex(ms)); }

// A duration of 10000 gives 9999. A duration of 0 gives 0 and not -1, which keeps the bounds of
// the clamps to 0 … lastMs() in order.
int Transport::lastMs() const { return std::max(0, durationMs_ - 1); }

int Transport::lastFrameMs() const { return frameStartAt(lastMs()); }

void Transport::play() {
    if (!engine_ || engine_->running()) return;
    stopReverse();
    // From the last frame on, playback starts over at 0 instead of ending at once.
    startAt(positionMs_ >= lastFrameMs() ? 0 : positionMs_);
}

void Transport::shuttleForward() {
    if (!engine_) return;
    if (!playing()) return play();
    // Presses during playback give 2, then 4, then 4 again. The engine's own position is used
    // because positionMs_ may be up to a tick old.
    startAt(engine_->positionMs(), std::min(forwardSpeed_ * 2, ReverseShuttle::kMaxSpeed));
}

void Transport::shuttleBackward() {
    if (!reverse_ || audioOnly_) return;
    if (reversing()) {
        reverse_->start(positionMs_, std::min(reverse_->speed() * 2, ReverseShuttle::kMaxSpeed));
        return;
    }
    // pause() leaves positionMs_ where the engine stopped, and the shuttle starts from there.
    if (playing()) pause();
    reverse_->start(positionMs_, 1);
    emit transportChanged();
}

void Transport::onReverseMoved(int ms) {
    shownMs_ = ms;
    setPosition(ms);
    const double rate = reverse_->rate();
    emit statusChanged(rate > 0
                           ? translated("Playing backward %1× · %2 frames/s", "reverse_rate")
                                 .arg(reverse_->speed())
                                 .arg(rate, 0, 'f', 1)
                           : translated("Playing backward %1×", "reverse").arg(reverse_->speed()));
}

bool Transport::stopReverse() {
    if (!reversing()) return false;
    reverse_->stop();
    return true;
}

// Starts playback at ms; a running playback goes straight on from there.
void Transport::startAt(int ms, int speed) {
    // The end callback keeps this number. If run 5 ends but run 6 starts before the queued call is
    // served, onPlaybackEnded(5) finds session_ at 6 and returns.
    const int session = ++session_;
    forwardSpeed_ = speed;
    // Requests left from moves by hand are dropped before the engine takes over the picture.
    pictures_->cancel();
    emit playbackStarted();
    engine_->start(
        ms,
        [this, session] {
            // Queued, so the end is handled on this object's thread and outside the engine's
            // callback: onPlaybackEnded() stops or restarts that same engine.
            QMetaObject::invokeMethod(
                this, [this, session] { onPlaybackEnded(session); }, Qt::QueuedConnection);
        },
        speed);
    setPosition(ms);
    if (engine_->silent()) {
        warnSilentPlayback();
        emit statusChanged(
            translated("No sound device: the preview plays without sound", "no_sound"));
    } else if (speed != 1)
        emit statusChanged(translated("Playing %1×", "playing_fast").arg(speed));
    else
        emit statusChanged(translated("Playing", "playing"));
    tick_.start();
    emit transportChanged();
}

void Transport::pause() {
    if (stopReverse()) {
        emit statusChanged(translated("Paused", "paused"));
        emit transportChanged();
        return;
    }
    if (!playing()) return;
    ++session_;
    tick_.stop();
    // The order counts: showingReduced() is asked while the engine still plays, shownFrameMs()
    // after it stopped, and shownMs_ is set before the still is requested.
    const bool wasReduced = engine_->showingReduced();
    const int at = engine_->stop();
    shownMs_ = engine_->shownFrameMs();
    showStillAfterPlayback(wasReduced);
    setPosition(at);
    emit statusChanged(translated("Paused", "paused"));
    emit transportChanged();
}

void Transport::togglePlay() {
    if (playing() || reversing())
        pause();
    else
        play();
}

void Transport::onPlaybackEnded(int session) {
    if (session != session_ || !engine_) return;
    if (loop_) {
        startAt(0);  // straight on from the start
        return;
    }
    tick_.stop();
    const bool wasReduced = engine_->showingReduced();
    engine_->stop();
    shownMs_ = engine_->shownFrameMs();
    showStillAfterPlayback(wasReduced);
    // The last frame is on screen: the time is its own, as after End.
    setPosition(lastFrameMs());
    emit statusChanged(translated("End of the movie", "ended"));
    emit transportChanged();
}

void Transport::seek(int ms) { moveTo(ms, false); }

void Transport::moveTo(int ms, bool stepping) {
    if (!item_) return;
    if (playing() || reversing()) pause();
    ms = std::clamp(ms, 0, lastMs());
    if (stepping)
        pictures_->stepTo(ms);
    else
        pictures_->showExact(ms);
    // shownMs_ is the start of the frame holding ms, while the position keeps ms itself.
    shownMs_ = frameStartAt(ms);
    setPosition(ms);
}

void Transport::step(int frames) {
    if (!engine_ || frames == 0 || audioOnly_) return;
    // Pausing first settles positionMs_, from which the frame index is counted.
    if (playing() || reversing()) pause();
    // Steps past the start stop at frame 0: from frame 2, step(-5) gives max(0, -3) = 0. The other
    // end is limited in time by lastFrameMs() below.
    const int index = std::max(0, grid().frameIndex(positionMs_) + frames);
    moveTo(std::min(grid().frameTime(index), lastFrameMs()), true);
}

void Transport::jumpTo(int ms) {
    if (!engine_) return;
    ms = std::clamp(ms, 0, lastFrameMs());
    // At the last frame there is nothing left to play, so the jump pauses there through seek().
    if (playing() && ms < lastFrameMs())
        startAt(ms, forwardSpeed_);
    else
        seek(ms);
}

void Transport::stopForHand() {
    ++session_;
    tick_.stop();
    // The position stop() returns is not used, because the hand's position replaces it right
    // after.
    engine_->stop();
    emit transportChanged();
}

void Transport::timelinePressed(int ms) {
    if (!item_) return;
    stopReverse();
    // Read before stopForHand() ends the playback. A backward shuttle has already been stopped
    // above and is not resumed on release.
    resumeAfterDrag_ = playing();
    if (resumeAfterDrag_) stopForHand();
    timelineDragged(ms);
}

void Transport::timelineDragged(int ms) {
    if (!item_) return;
    ms = std::clamp(ms, 0, lastMs());
    pictures_->scrubTo(ms);
    shownMs_ = frameStartAt(ms);
    setPosition(ms);
}

void Transport::timelineReleased(int ms) {
    if (!item_) return;
    if (!resumeAfterDrag_) {
        // The drag asked for pictures through scrubTo(); seek() now asks for the exact frame.
        seek(ms);
        return;
    }
    // Playback shows the exact frames from here on.
    resumeAfterDrag_ = false;
    // forwardSpeed_ is untouched by the drag, so playback goes on at the speed it had.
    startAt(std::clamp(ms, 0, lastFrameMs()), forwardSpeed_);
}

void Transport::onPictureShown(int frameMs, bool exact, bool proxy, int requestedMs,
                               int latencyMs) {
    pictureMs_ = frameMs;
    pictureExact_ = exact;
    pictureProxy_ = proxy;
    // An inexact picture must not count as the shuttle's step, or it would move on before its
    // exact frame was on screen.
    if (exact && reverse_) reverse_->frameShown(requestedMs);
    emit picturePlaced(frameMs, exact, proxy, requestedMs, latencyMs);
}

void Transport::setPosition(int ms) {
    positionMs_ = ms;
    emit positionChanged(ms);
}

}  // namespace trackdesk
