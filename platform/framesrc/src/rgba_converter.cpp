/*
 * Scales a decoded frame with swscale to the size that Fit allows, converts it to RGBA and turns
 * it upright. The scaler works in stored orientation: without rotation it writes straight into the
 * output buffer, otherwise into turn_, from which rotate() fills the output. The scaler context,
 * its colour settings, the buffer pool and turn_ are kept from one call to the next without a
 * lock, so calls on one converter must not overlap.
 */
#include "rgba_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "padded_buffer.h"

namespace ff {

namespace {

// 8192 × 8192: beyond this a "picture" is a damaged header, not a movie.
int64_t const kMaxPixels = int64_t(8192) * 8192;

// The full-range formats that swscale wants spelled as their plain form.
AVPixelFormat plainFormat(AVPixelFormat f, bool* fullRange) {
    switch (f) {
        case AV_PIX_FMT_YUVJ420P:
            *fullRange = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            *fullRange = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            *fullRange = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            *fullRange = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            *fullRange = true;
            return AV_PIX_FMT_YUV411P;
        // Leaves *fullRange as the caller set it, so a plain format tagged AVCOL_RANGE_JPEG stays
        // full range.
        default:
            return f;
    }
}

// Divides first, dropping the remainder, then applies the tighter of the two limits to both sides.
// 1920 × 1080 with divider 2 and maxWidth 640 becomes 960 × 540, then scale 2/3 gives 640 × 360. A
// side that would round to 0 comes out as 1.
void outputSize(int dispW, int dispH, Fit const& fit, int* outW, int* outH) {
    int const d = std::max(fit.divider, 1);
    double w = dispW / d, h = dispH / d;
    double scale = 1.0;
    if (fit.maxWidth > 0 && w > fit.maxWidth) scale = std::min(scale, fit.maxWidth / w);
    if (fit.maxHeight > 0 && h > fit.maxHeight) scale = std::min(scale, fit.maxHeight / h);
    *outW = std::max(1, int(std::lround(w * scale)));
    *outH = std::max(1, int(std::lround(h * scale)));
    if (fit.maxWidth > 0) *outW = std::min(*outW, fit.maxWidth);
    if (fit.maxHeight > 0) *outH = std::min(*outH, fit.maxHeight);
}

// Turns a w×h RGBA picture clockwise by `rotation` degrees into dst. Strides
// are in pixels.
void rotate(uint32_t const* src, int w, int h, size_t srcStride, int rotation, uint32_t* dst,
            size_t dstStride) {
    for (int y = 0; y < h; ++y) {
        uint32_t const* row = src + size_t(y) * srcStride;
        // Source row y becomes column h - 1 - y: in a 3 × 2 picture the top left pixel lands in
        // row 0, column 1, the top right corner.
        if (rotation == 90) {  // dst is h wide, w high
            for (int x = 0; x < w; ++x) dst[size_t(x) * dstStride + (h - 1 - y)] = row[x];
        } else if (rotation == 270) {
            for (int x = 0; x < w; ++x) dst[size_t(w - 1 - x) * dstStride + y] = row[x];
        } else {  // 180
            uint32_t* out = dst + size_t(h - 1 - y) * dstStride;
            for (int x = 0; x < w; ++x) out[w - 1 - x] = row[x];
        }
    }
}

}  // namespace

// The pool serves one size at a time; another size replaces it. If creating it fails, pool_ stays
// null and the next call tries again.
AVBufferRef* RgbaConverter::allocate(size_t bytes) {
    if (!pool_ || poolSize_ != bytes) {
        pool_.reset(av_buffer_pool_init(bytes, pictureAllocator()));
        poolSize_ = bytes;
        if (!pool_) return nullptr;
    }
    return av_buffer_pool_get(pool_.get());
}

std::shared_ptr<VFrameCtx> RgbaConverter::convert(AVFrame const* f, Fit const& fit) {
    if (!f || f->width <= 0 || f->height <= 0 || f->format < 0) return nullptr;
    bool full = f->color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat const src = plainFormat(AVPixelFormat(f->format), &full);
    if (!av_pix_fmt_desc_get(src) || !sws_isSupportedInput(src)) return nullptr;

    bool const turned = rotation_ % 180 != 0;
    int const dispW = turned ? f->height : f->width, dispH = turned ? f->width : f->height;
    int outW, outH;
    outputSize(dispW, dispH, fit, &outW, &outH);
    // Swscale runs before the turn, so its target has the sides swapped back: 1920 × 1080 turned
    // by 90 with maxHeight 960 is shown as 540 × 960 and scaled to 960 × 540.
    int const scaledW = turned ? outH : outW, scaledH = turned ? outW : outH;
    if (int64_t(outW) * outH > kMaxPixels) return nullptr;

    // Reuses the context while the sizes and formats stay, frees it otherwise.
    Geometry const geometry{f->width, f->height, int(src), scaledW, scaledH};
    // sws_getCachedContext frees or returns the context it is given, so sws_ must let go of it
    // first; otherwise it would be freed twice.
    sws_.reset(sws_getCachedContext(sws_.release(), f->width, f->height, src, scaledW, scaledH,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // A new context starts from swscale's default colour space: set it again.
    if (!sws_ || !(geometry == geometry_)) colorspace_ = srcRange_ = -1;
    geometry_ = sws_ ? geometry : Geometry{};
    if (!sws_) return nullptr;
    // The stored height decides for untagged material, before rotation and scaling: 1280 × 720
    // gets BT709, 720 × 576 gets BT470BG.
    int cs = f->colorspace;
    if (cs == AVCOL_SPC_UNSPECIFIED || cs == AVCOL_SPC_RESERVED || cs > AVCOL_SPC_BT2020_CL)
        cs = f->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;  // what HD and SD material use
    if (cs != colorspace_ || int(full) != srcRange_) {
        int const* coeffs = sws_getCoefficients(cs);
        // The output is full range whatever the source is; 0 and the two 1 << 16 (1.0 in 16.16
        // fixed point) leave brightness, contrast and saturation unchanged.
        sws_setColorspaceDetails(sws_.get(), coeffs, full ? 1 : 0, coeffs, 1, 0, 1 << 16, 1 << 16);
        colorspace_ = cs;
        srcRange_ = int(full);
    }

    RgbaLayout const layout = rgbaLayout(outW, outH);
    int const linesize = layout.linesize;
    // Counts the row padding but not the tail: a 100 pixel wide row takes 448 bytes, not 400.
    int const nbytes = linesize * outH;
    AVBufferRef* buf = allocate(layout.bytes);
    if (!buf) return nullptr;
    // Owns the buffer from here on, so the early returns below give it back to the pool.
    std::shared_ptr<void> storage(buf, [](void* p) {
        auto* r = static_cast<AVBufferRef*>(p);
        av_buffer_unref(&r);
    });

    if (rotation_ == 0) {
        uint8_t* dst[4] = {buf->data, nullptr, nullptr, nullptr};
        int stride[4] = {linesize, 0, 0, 0};
        if (sws_scale(sws_.get(), f->data, f->linesize, 0, f->height, dst, stride) != scaledH)
            return nullptr;
    } else {
        RgbaLayout const turned = rgbaLayout(scaledW, scaledH);
        // Grows when needed and is otherwise reused, since its contents matter only until rotate()
        // has run.
        if (!turn_ || size_t(turn_->size) < turned.bytes) {
            turn_.reset(allocPictureBuffer(turned.bytes));
            if (!turn_) return nullptr;
        }
        uint8_t* dst[4] = {turn_->data, nullptr, nullptr, nullptr};
        int stride[4] = {turned.linesize, 0, 0, 0};
        if (sws_scale(sws_.get(), f->data, f->linesize, 0, f->height, dst, stride) != scaledH)
            return nullptr;
        // Both strides are multiples of 64 bytes, so dividing by 4 gives whole pixels.
        rotate(reinterpret_cast<uint32_t const*>(turn_->data), scaledW, scaledH,
               size_t(turned.linesize / 4), rotation_, reinterpret_cast<uint32_t*>(buf->data),
               size_t(linesize / 4));
    }

    auto out = std::make_shared<VFrameCtx>();
    out->width_ = outW;
    out->height_ = outH;
    out->linesize_ = linesize;
    out->originWidth_ = dispW;
    out->originHeight_ = dispH;
    // Points into the buffer that storage_ holds, so it is valid only as long as that is.
    out->pixels_ = buf->data;
    out->nbytes_ = nbytes;
    out->storage_ = std::move(storage);
    return out;
}

}  // namespace ff
