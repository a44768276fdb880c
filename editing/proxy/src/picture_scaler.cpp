/*
 * Scales and converts one picture per call, keeping the swscale context between calls. The context
 * is rebuilt only when a size, format, range or flag differs from the key it was made with, so a
 * movie of uniform pictures pays for the setup once.
 */
#include "picture_scaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace orxa::proxy {

namespace {

// The plain twin of a full-range format, and whether it was one.
AVPixelFormat plain(AVPixelFormat format, bool* full) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            *full = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            *full = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            *full = true;
            return AV_PIX_FMT_YUV444P;
        default:
            return format;
    }
}

}  // namespace

bool PictureScaler::scale(AVFrame const* in, uint8_t* const planes[], int const strides[],
                          int width, int height, AVPixelFormat format, int flags) {
    bool inFull = in->color_range == AVCOL_RANGE_JPEG, outFull = false;
    // plain() only ever sets the flag, so a range already read from the frame survives for
    // ordinary formats.
    AVPixelFormat const from = plain(AVPixelFormat(in->format), &inFull);
    AVPixelFormat const to = plain(format, &outFull);
    AVPixFmtDescriptor const* d = av_pix_fmt_desc_get(to);
    // RGB output is treated as full range whatever the caller's format says about range.
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) outFull = true;
    Key const key{in->width, in->height, from, inFull, width, height, to, outFull, flags};
    if (!sws_ || !(key == key_)) {
        // The ranges are set before the context is initialised: an unscaled copy
        // chosen at initialisation would ignore them.
        sws_.reset(sws_alloc_context());
        if (!sws_) return false;
        SwsContext* c = sws_.get();
        av_opt_set_int(c, "srcw", in->width, 0);
        av_opt_set_int(c, "srch", in->height, 0);
        av_opt_set_int(c, "src_format", from, 0);
        av_opt_set_int(c, "src_range", inFull, 0);
        av_opt_set_int(c, "dstw", width, 0);
        av_opt_set_int(c, "dsth", height, 0);
        av_opt_set_int(c, "dst_format", to, 0);
        av_opt_set_int(c, "dst_range", outFull, 0);
        av_opt_set_int(c, "sws_flags", flags, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0) {
            // A context that failed to initialise is dropped, so the next call builds a new one
            // even if its key equals the old one.
            sws_.reset();
            return false;
        }
        // Stored only after success, so the key always describes the context in use.
        key_ = key;
    }
    return sws_scale(sws_.get(), in->data, in->linesize, 0, in->height, planes, strides) >= 0;
}

}  // namespace orxa::proxy
