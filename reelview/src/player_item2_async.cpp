// Pictures for an interactive position change (scrubbing, stepping), with a
// report of which frame came.

#include <cmath>

#include "ff/decoder.h"
#include "player_item2_p.h"
#include "reelview/player_item2.h"

namespace orxa {

namespace {

ff::RequireVideoFrame previewRequest(ff::FFDecoder* dec, int timeMs, bool exact) {
    ff::RequireVideoFrame req;
    req.time_ = ff::Rational{timeMs, 1000};
    req.exact_ = exact ? 1 : 0;
    // A keyframe picture stands in while the hand moves: half the size in each
    // direction is a quarter of the converting, copying and painting.
    req.divider_ = dec->getImageDivider(ff::MemoryMode_Preview) * (exact ? 1 : 2);
    req.reserved_ = 0;
    return req;
}

}  // namespace

void PlayerItem2::prefetchFrameAsync(int timeMs) {
    std::lock_guard<std::mutex> lock(decoderMutex_);
    ff::FFDecoder* dec = m_d->vdec_;
    if (!dec) return;
    openIfClosed(dec, m_d->ctx_, m_d->videoIndex_, ff::MediaType_Video, OpenOn::FirstRequest);
    dec->prefetchVideoFrame(previewRequest(dec, timeMs, true));
}

void PlayerItem2::showFrameAsync(int timeMs, bool exact, std::function<void(int frameMs)> done) {
    std::lock_guard<std::mutex> lock(decoderMutex_);
    ff::FFDecoder* dec = m_d->vdec_;
    if (!dec) {
        if (done) done(-1);
        return;
    }
    openIfClosed(dec, m_d->ctx_, m_d->videoIndex_, ff::MediaType_Video, OpenOn::FirstRequest);
    const ff::RequireVideoFrame req = previewRequest(dec, timeMs, exact);
    // The item outlives the callback: it destroys its decoders, which finish
    // their callbacks, before it is gone.
    dec->getVideoFrameAsync(req, [this, done = std::move(done)](std::shared_ptr<ff::VFrameCtx> f) {
        int frameMs = -1;
        if (f && f->pixels_) {
            priUpdateVFrame(m_d, f);
            queueRepaint();
            const ff::Rational t = f->time_;
            // Rounded up: the first whole millisecond inside the frame.
            frameMs =
                t.den ? static_cast<int>(std::ceil(double(t.num) * 1000.0 / t.den - 1e-6)) : 0;
        }
        if (done) done(frameMs);
    });
}

}  // namespace orxa
