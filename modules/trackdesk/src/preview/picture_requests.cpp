#include "picture_requests.h"

#include "reelview/player_item2.h"

namespace trackdesk {

PictureRequests::PictureRequests(orxa::PlayerItem2* item, QObject* parent)
    : QObject(parent), item_(item) {
    clock_.start();
    rest_.setSingleShot(true);
    rest_.setInterval(kRestMs);
    connect(&rest_, &QTimer::timeout, this, [this] { showMovieFrame(restMs_); });
}

void PictureRequests::setProxy(bool on) {
    if (on == proxy_) return;
    cancel();
    proxy_ = on;
}

void PictureRequests::scrubTo(int ms) {
    restMs_ = ms;
    rest_.start();
    // A movie's exact frame under way on the same decoder is replaced at once.
    const bool wait = moveInFlight_ && (proxy_ || !exactInFlight_);
    if (wait) {
        pending_ = true;
        pendingTier_ = moveTier();
        pendingMs_ = ms;
        pendingAskedAt_ = clock_.elapsed();
        return;
    }
    pending_ = false;
    issue(ms, moveTier(), clock_.elapsed());
}

void PictureRequests::showExact(int ms) {
    cancel();
    const qint64 now = clock_.elapsed();
    if (proxy_) issue(ms, Tier::Proxy, now);
    issue(ms, Tier::Exact, now);
}

void PictureRequests::showMovieFrame(int ms) {
    cancel();
    issue(ms, Tier::Exact, clock_.elapsed());
}

void PictureRequests::stepTo(int ms) {
    cancel();
    if (proxy_) {
        restMs_ = ms;
        rest_.start();
    }
    const Tier tier = proxy_ ? Tier::Proxy : Tier::Exact;
    if (!stepMustWait()) return issue(ms, tier, clock_.elapsed());
    pending_ = true;
    pendingTier_ = tier;
    pendingMs_ = ms;
    pendingAskedAt_ = clock_.elapsed();
}

void PictureRequests::showMoving(int ms) {
    if (!proxy_) return showExact(ms);
    stepTo(ms);
}

void PictureRequests::cancel() {
    rest_.stop();
    pending_ = false;
}

void PictureRequests::issue(int ms, Tier tier, qint64 askedAt) {
    const int seq = ++seq_;
    if (tier == Tier::Exact) {
        exactSeq_ = seq;
        exactInFlight_ = true;
    } else {
        moveSeq_ = seq;
        moveInFlight_ = true;
    }
    const auto source = tier == Tier::Proxy ? orxa::PlayerItem2::PictureSource::Proxy
                                            : orxa::PlayerItem2::PictureSource::Movie;
    item_->showFrameAsync(
        ms, tier != Tier::Keyframe,
        [this, seq, tier, ms, askedAt](int frameMs) {
            // Queued to this object's thread; dropped by Qt if it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, seq, tier, frameMs, ms, askedAt] {
                    answered(seq, tier, frameMs, ms, askedAt);
                },
                Qt::QueuedConnection);
        },
        source);
}

void PictureRequests::answered(int seq, Tier tier, int frameMs, int requestedMs, qint64 askedAt) {
    const bool exactTier = tier == Tier::Exact;
    if (seq != (exactTier ? exactSeq_ : moveSeq_)) return;  // overtaken by one of its kind
    (exactTier ? exactInFlight_ : moveInFlight_) = false;
    // Any later request replaces one of the movie's decoder (they share it,
    // and a proxy request stops it); a proxy picture stays asked for while the
    // movie's exact frame of its position is decoded.
    const bool current = tier == Tier::Proxy || seq == seq_;
    // The movie's exact frame came but could not be put in place (the
    // picture was borrowed too long): asked for once more, the decoder has it
    // at hand.
    if (frameMs < 0 && exactTier && current && seq != retriedSeq_) {
        issue(requestedMs, Tier::Exact, askedAt);
        retriedSeq_ = seq_;
        return;
    }
    if (frameMs >= 0 && current)
        emit shown(frameMs, tier != Tier::Keyframe, tier == Tier::Proxy, requestedMs,
                   static_cast<int>(clock_.elapsed() - askedAt));
    if (pending_ && !(pendingTier_ == Tier::Exact ? stepMustWait() : moveInFlight_)) {
        pending_ = false;
        issue(pendingMs_, pendingTier_, pendingAskedAt_);
    }
}

}  // namespace trackdesk
