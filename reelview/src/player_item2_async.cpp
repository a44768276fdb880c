// Pictures for an interactive position change (scrubbing, stepping), with a
// report of which frame came.

#include <algorithm>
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

void PlayerItem2::setPlaybackSize(const QSize& size) {
    playbackWidth_ = std::max(0, size.width());
    playbackHeight_ = std::max(0, size.height());
}

bool PlayerItem2::reducesPlayback() const {
    std::lock_guard<std::mutex> lock(decoderMutex_);
    return m_d->vdec_ && m_d->vdec_->getImageDivider(ff::MemoryMode_Preview) > 1;
}

void PlayerItem2::showFrameAsync(int timeMs, bool exact, std::function<void(int frameMs)> done,
                                 PictureSource source, bool playback) {
    const uint64_t serial = ++requestSerial_;
    // The item outlives the callback: it destroys its decoders, which finish
    // their callbacks, before it is gone.
    auto place = [this, serial, done = std::move(done)](std::shared_ptr<ff::VFrameCtx> f) {
        placeFrame(serial, f, done);
    };
    if (source == PictureSource::Proxy) {
        std::lock_guard<std::mutex> lock(proxyMutex_);
        if (ff::FFDecoder* proxy = m_d->pdec_) {
            {
                // What the movie's decoder works on now would come after this.
                std::lock_guard<std::mutex> movieLock(decoderMutex_);
                if (m_d->vdec_) m_d->vdec_->cancelVideoRequests();
            }
            proxy->getVideoFrameAsync(ff::RequireVideoFrame{{timeMs, 1000}, 1, 1, 0},
                                      std::move(place));
            return;
        }
    }
    std::lock_guard<std::mutex> lock(decoderMutex_);
    ff::FFDecoder* dec = m_d->vdec_;
    if (!dec) {
        place(nullptr);
        return;
    }
    openIfClosed(dec, m_d->ctx_, m_d->videoIndex_, ff::MediaType_Video, OpenOn::FirstRequest);
    ff::RequireVideoFrame req = previewRequest(dec, timeMs, exact);
    // Large pictures play at the size shown: less to convert, copy and paint.
    if (playback && exact && req.divider_ > 1) {
        req.playback_ = 1;
        req.maxWidth_ = playbackWidth_;
        req.maxHeight_ = playbackHeight_;
    }
    dec->getVideoFrameAsync(req, std::move(place));
}

void PlayerItem2::placeFrame(uint64_t serial, const std::shared_ptr<ff::VFrameCtx>& f,
                             const std::function<void(int)>& done) {
    int frameMs = -1;
    if (f && f->pixels_) {
        std::lock_guard<std::mutex> lock(placeMutex_);
        // A frame the image lock kept out is not in place: it counts as not come.
        if (serial > placedSerial_ && updateShownFrame(m_d, f)) {
            placedSerial_ = serial;
            queueRepaint();
            const ff::Rational t = f->time_;
            // Rounded up: the first whole millisecond inside the frame.
            frameMs =
                t.den ? static_cast<int>(std::ceil(double(t.num) * 1000.0 / t.den - 1e-6)) : 0;
        }
    }
    if (done) done(frameMs);
}

bool PlayerItem2::setProxy(const QString& path) {
    std::unique_ptr<ff::FFDecoder> old;
    ff::StreamCtx const* stream = nullptr;
    if (!path.isEmpty()) {
        ff::MovieCtx* ctx = ff::FFDecoder::probe(path.toUtf8().constData(), nullptr);
        if (ctx && ctx->videoCount_ > 0)
            stream = streamOfType(ctx, ctx->videoIndex_[0], ff::MediaType_Video);
    }
    {
        std::lock_guard<std::mutex> lock(proxyMutex_);
        old.reset(m_d->pdec_);
        m_d->pdec_ = nullptr;
        if (stream) {
            m_d->pdec_ = new ff::FFDecoder;
            // Opened on its worker: the caller (a GUI thread) does not wait.
            m_d->pdec_->openOnFirstRequest(stream);
        }
    }
    // Its running request finishes here, outside the lock its callback may need.
    old.reset();
    return stream != nullptr;
}

bool PlayerItem2::hasProxy() const {
    std::lock_guard<std::mutex> lock(proxyMutex_);
    return m_d->pdec_ != nullptr;
}

}  // namespace orxa
