/*
 * Gives the encoder pictures in its own size and pixel format. prepare() passes a matching picture
 * on by reference; otherwise it sets up a swscale context, kept from picture to picture, and
 * scales into a new buffer. The source's colour matrix and range are set for each conversion, so
 * sources may change in the middle of a movie.
 */
#include "picture_converter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <string>

namespace orxa::encode {

namespace {

// Anything not known to be full range counts as limited, an unspecified range included.
bool fullRange(AVPixelFormat format, AVColorRange range) {
    AVPixFmtDescriptor const* d = av_pix_fmt_desc_get(format);
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) return true;
    if (format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
        format == AV_PIX_FMT_YUVJ444P)
        return true;
    return range == AVCOL_RANGE_JPEG;
}

int swsSpace(AVColorSpace space) {
    // The cast works because swscale numbers its matrices like AVColorSpace; only "unspecified"
    // needs a value of its own.
    return space == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(space);
}

}  // namespace

// Copies the values and keeps no pointer to the encoder, which must be set up by then.
PictureConverter::PictureConverter(AVCodecContext const* encoder)
    : width_(encoder->width),
      height_(encoder->height),
      format_(encoder->pix_fmt),
      space_(encoder->colorspace),
      range_(encoder->color_range) {}

Status PictureConverter::prepare(AVFrame const* in, AVFrame* out) {
    AVPixelFormat const from = AVPixelFormat(in->format);
    if (from == format_ && in->width == width_ && in->height == height_) {
        int const rc = av_frame_ref(out, in);
        if (rc < 0) return Status::failure(StatusCode::EncodeFailed, "out of memory for a picture");
        return {};
    }
    // The old context is released into the call, which returns it when the parameters still match
    // and otherwise frees it and makes a new one. On failure sws_ is left empty.
    sws_.reset(sws_getCachedContext(sws_.release(), in->width, in->height, from, width_, height_,
                                    format_, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                                    nullptr));
    if (!sws_)
        return Status::failure(StatusCode::BadInput,
                               std::string("cannot convert pictures of ") +
                                   (av_get_pix_fmt_name(from) ? av_get_pix_fmt_name(from) : "?") +
                                   " to " + av_get_pix_fmt_name(format_));
    // The picture's own matrix, else the one the encoder is told; RGB is full range.
    AVColorSpace const inSpace = in->colorspace != AVCOL_SPC_UNSPECIFIED ? in->colorspace : space_;
    // Set for every picture, because two sources of the same size and format can differ in matrix
    // or range. The last three values are neutral: brightness 0, contrast and saturation 1.0 in
    // 16.16 fixed point.
    sws_setColorspaceDetails(
        sws_.get(), sws_getCoefficients(swsSpace(inSpace)), fullRange(from, in->color_range),
        sws_getCoefficients(swsSpace(space_)), fullRange(format_, range_), 0, 1 << 16, 1 << 16);
    // av_frame_get_buffer() works out the planes from these three fields, so they come first.
    out->format = format_;
    out->width = width_;
    out->height = height_;
    int rc = av_frame_get_buffer(out, 0);
    if (rc >= 0)
        rc = sws_scale(sws_.get(), in->data, in->linesize, 0, in->height, out->data, out->linesize);
    if (rc < 0) return Status::failure(StatusCode::EncodeFailed, "could not convert a picture");
    ++converted_;
    return {};
}

}  // namespace orxa::encode
