/*
 * Converts decoded frames to packed RGBA with swscale and hashes pictures for comparison. convert
 * keeps its scaling context and pixel buffer between calls and rebuilds the context when the size
 * or pixel format changes. Both checksum overloads run through fnv, and the picture overload
 * carries the hash from row to row, so a padded picture hashes the same as its packed pixels.
 */
#include "ffref/rgba.h"

namespace ffref {

std::vector<uint8_t> const& Rgba::convert(AVFrame const& f) {
    if (!sws_ || f.width != width_ || f.height != height_ || f.format != format_) {
        sws_.reset(sws_getContext(f.width, f.height, AVPixelFormat(f.format), f.width, f.height,
                                  AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        width_ = f.width;
        height_ = f.height;
        format_ = f.format;
        if (sws_) {
            int const space = f.colorspace == AVCOL_SPC_UNSPECIFIED
                                  ? (f.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG)
                                  : f.colorspace;
            int const* k = sws_getCoefficients(space);
            sws_setColorspaceDetails(sws_.get(), k, f.color_range == AVCOL_RANGE_JPEG, k, 1, 0,
                                     1 << 16, 1 << 16);
        }
    }
    // Zeroed first, so a frame for which swscale has no context comes back as zero bytes in the
    // right size.
    pixels_.assign(size_t(f.width) * size_t(f.height) * 4, 0);
    if (!sws_) return pixels_;
    uint8_t* dst[4] = {pixels_.data(), nullptr, nullptr, nullptr};
    int stride[4] = {f.width * 4, 0, 0, 0};
    sws_scale(sws_.get(), f.data, f.linesize, 0, f.height, dst, stride);
    return pixels_;
}

namespace {

uint64_t const kFnvStart = 1469598103934665603ull;

uint64_t fnv(uint64_t h, uint8_t const* data, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

}  // namespace

uint64_t checksum(uint8_t const* data, size_t bytes) { return fnv(kFnvStart, data, bytes); }

uint64_t checksum(ff::VFrameCtx const& f) {
    uint64_t h = kFnvStart;
    for (int y = 0; y < f.height_; ++y)
        h = fnv(h, f.pixels_ + size_t(y) * f.linesize_, size_t(f.width_) * 4);
    return h;
}

}  // namespace ffref
