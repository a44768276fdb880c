#pragma once
// The decoding state of a movie item (PlayerItem2::m_d).

#include <QMutex>
#include <atomic>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include "ff/decoder.h"
#include "ff/movie.h"
#include "reelview/orx_image.h"

namespace orxa {

class PlayerItem2Private {
public:
    // Decoders exist closed after setMovie and open on the first request
    // that needs them. Guarded by the item's decoderMutex_ (video, ctx_,
    // videoIndex_) and audioMutex_ (audio, audioIndex_); ctx_ changes under both.
    ff::FFDecoder* vdec_ = nullptr;
    ff::FFDecoder* adec_ = nullptr;
    // The proxy's video decoder, when one is set; guarded by the item's
    // proxyMutex_.
    ff::FFDecoder* pdec_ = nullptr;
    // Owned by the decoder library.
    ff::MovieCtx* ctx_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    // The frame the item shows; guarded by mutex_ (the image lock).
    OrxImage* img_ = nullptr;
    // The image of the size shown before, kept for going back to it: scrubbing
    // alternates reduced keyframe pictures with exact frames, and a fresh
    // buffer of a full-size frame costs more in page faults than the copy into
    // it. Guarded by mutex_.
    OrxImage* spare_ = nullptr;
    QMutex mutex_;
    std::atomic<int> volume_{128};

    // The image lock. A contended QMutex waits inside Qt, where
    // ThreadSanitizer cannot see the hand-over, so sanitized builds tell it.
    void lockImage() {
        mutex_.lock();
        acquired();
    }
    bool tryLockImage(int timeoutMs) {
        if (!mutex_.tryLock(timeoutMs)) return false;
        acquired();
        return true;
    }
    // Frees the shown image and the spare; the caller holds the image lock.
    void dropImagesLocked() {
        delete img_;
        img_ = nullptr;
        delete spare_;
        spare_ = nullptr;
    }
    void unlockImage() {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(&mutex_);
#endif
        mutex_.unlock();
    }

private:
    void acquired() {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(&mutex_);
#endif
    }
};

class ImageLockGuard {
public:
    explicit ImageLockGuard(PlayerItem2Private* pri) : pri_(pri) { pri_->lockImage(); }
    ~ImageLockGuard() { pri_->unlockImage(); }
    ImageLockGuard(const ImageLockGuard&) = delete;
    ImageLockGuard& operator=(const ImageLockGuard&) = delete;

private:
    PlayerItem2Private* pri_;
};

// Puts a decoded frame into the item's shown frame; false when it was dropped
// (the image lock stayed busy, or no memory for a new size).
bool updateShownFrame(PlayerItem2Private* pri, const std::shared_ptr<ff::VFrameCtx>& frame);

// The stream at index of the movie, when it exists and is of that type.
inline ff::StreamCtx const* streamOfType(ff::MovieCtx const* ctx, int index, int type) {
    if (!ctx || index < 0 || index >= ctx->streamCount_) return nullptr;
    ff::StreamCtx const* stream = ctx->streams_[index];
    return stream && stream->type_ == type ? stream : nullptr;
}

// Where a closed decoder opens: here, or at its next request, which for an
// asynchronous one is on the decoder's own thread (a GUI thread does not wait
// for the file).
enum class OpenOn { ThisThread, FirstRequest };

// Opens a closed decoder on its chosen stream; the result of open is not
// needed, a decoder that stays closed yields empty frames.
inline void openIfClosed(ff::FFDecoder* dec, ff::MovieCtx const* ctx, int index, int type,
                         OpenOn on = OpenOn::ThisThread) {
    if (dec->isOpened() || index < 0) return;
    ff::StreamCtx const* stream = streamOfType(ctx, index, type);
    if (!stream) return;
    if (on == OpenOn::FirstRequest)
        dec->openOnFirstRequest(stream);
    else
        dec->open(stream);
}

}  // namespace orxa
