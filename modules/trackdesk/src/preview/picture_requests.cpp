#include "picture_requests.h"

#include "reelview/player_item2.h"

namespace trackdesk {

PictureRequests::PictureRequests(orxa::PlayerItem2* item, QObject* parent)
    : QObject(parent), item_(item) {
    clock_.start();
    rest_.setSingleShot(true);
    rest_.setInterval(kRestMs);
    connect(&rest_, &QTimer::timeout, this, [this] { showExact(restMs_); });
}

void PictureRequests::scrubTo(int ms) {
    stepPending_ = false;
    restMs_ = ms;
    rest_.start();
    if (inFlight_ && !exactInFlight_) {
        keyframePending_ = true;
        pendingMs_ = ms;
        pendingAskedAt_ = clock_.elapsed();
        return;
    }
    issue(ms, false, clock_.elapsed());
}

void PictureRequests::showExact(int ms) {
    cancel();
    issue(ms, true, clock_.elapsed());
}

void PictureRequests::stepTo(int ms) {
    cancel();
    if (!inFlight_) return issue(ms, true, clock_.elapsed());
    stepPending_ = true;
    pendingMs_ = ms;
    pendingAskedAt_ = clock_.elapsed();
}

void PictureRequests::cancel() {
    rest_.stop();
    keyframePending_ = false;
    stepPending_ = false;
}

void PictureRequests::issue(int ms, bool exact, qint64 askedAt) {
    const int serial = ++serial_;
    inFlight_ = true;
    exactInFlight_ = exact;
    item_->showFrameAsync(ms, exact, [this, serial, exact, ms, askedAt](int frameMs) {
        // Queued to this object's thread; dropped by Qt if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, serial, frameMs, exact, ms, askedAt] {
                answered(serial, frameMs, exact, ms, askedAt);
            },
            Qt::QueuedConnection);
    });
}

void PictureRequests::answered(int serial, int frameMs, bool exact, int requestedMs,
                               qint64 askedAt) {
    if (serial != serial_) return;  // overtaken by a newer request
    inFlight_ = false;
    exactInFlight_ = false;
    if (frameMs >= 0)
        emit shown(frameMs, exact, requestedMs, static_cast<int>(clock_.elapsed() - askedAt));
    if (keyframePending_ || stepPending_) {
        const bool exact = stepPending_;
        keyframePending_ = stepPending_ = false;
        issue(pendingMs_, exact, pendingAskedAt_);
    }
}

}  // namespace trackdesk
