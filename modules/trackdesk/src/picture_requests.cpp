/*
 * Asks a player item for pictures while the user scrubs. Scrubbing requests inexact pictures one
 * at a time and keeps only the newest position that came in meanwhile; once it rests, the timer
 * requests the exact picture. Answers come back through a queued call and are matched by serial
 * number.
 */
#include "picture_requests.h"

#include "reelview/player_item2.h"

namespace trackdesk {

PictureRequests::PictureRequests(orxa::PlayerItem2* item, QObject* parent)
    : QObject(parent), item_(item) {
    rest_.setSingleShot(true);
    rest_.setInterval(kRestMs);
    connect(&rest_, &QTimer::timeout, this, [this] { showExact(restMs_); });
}

void PictureRequests::scrubTo(int ms) {
    restMs_ = ms;
    rest_.start();
    if (inFlight_) {
        keyframePending_ = true;
        pendingMs_ = ms;
        return;
    }
    issue(ms, false);
}

void PictureRequests::showExact(int ms) {
    // Goes out even while another request is in flight; the raised serial makes that one's answer
    // count for nothing.
    rest_.stop();
    keyframePending_ = false;
    issue(ms, true);
}

void PictureRequests::cancel() {
    rest_.stop();
    keyframePending_ = false;
}

void PictureRequests::issue(int ms, bool exact) {
    const int serial = ++serial_;
    inFlight_ = true;
    item_->showFrameAsync(ms, exact, [this, serial, exact, ms](int frameMs) {
        // Queued to this object's thread; dropped by Qt if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, serial, frameMs, exact, ms] { answered(serial, frameMs, exact, ms); },
            Qt::QueuedConnection);
    });
}

void PictureRequests::answered(int serial, int frameMs, bool exact, int requestedMs) {
    // inFlight_ stays set here, because the newest request is still unanswered.
    if (serial != serial_) return;  // overtaken by a newer request
    inFlight_ = false;
    if (frameMs >= 0) emit shown(frameMs, exact, requestedMs);
    if (keyframePending_) {
        keyframePending_ = false;
        issue(pendingMs_, false);
    }
}

}  // namespace trackdesk
