/*
 * Draws a premultiplied overlay onto a frame, keeping the frame's own pixel format. blend() takes
 * one of two ways: planar YUV that blendsInPlace() accepts is mixed plane by plane under the
 * overlay only, while other formats are converted whole to RGB, painted on and converted back.
 * Both ways take matrix and range from the frame, so the overlay's colours come out alike. The RGB
 * picture and the two conversion contexts are kept between calls, so one blender must not serve
 * two threads at once.
 */
#include "overlay_blend.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace orxr {

namespace {

// The luma weights of the frame's matrix; 601 for one it does not name, as
// swscale (and so the compositor and the encoder) takes it.
struct Weights {
    float r, g, b;
};
Weights weightsOf(AVColorSpace space) {
    float kr = 0.299f, kb = 0.114f;
    switch (space) {
        case AVCOL_SPC_BT709:
            kr = 0.2126f, kb = 0.0722f;
            break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            kr = 0.2627f, kb = 0.0593f;
            break;
        case AVCOL_SPC_SMPTE240M:
            kr = 0.212f, kb = 0.087f;
            break;
        default:
            break;
    }
    // Green takes the rest, 0.7152 for BT.709, so the weights add up to 1 and grey pixels get no
    // chroma.
    return {kr, 1.0f - kr - kb, kb};
}

// One premultiplied overlay pixel as Y', Pb and Pr (each times its alpha).
struct Yuv {
    float alpha, y, pb, pr;
};
// The colour channels already carry the alpha, so the results do too and must not be multiplied by
// it again. Chroma lies between -0.5 and 0.5: opaque red under 601 gives y 0.299 and pr 0.701 /
// 1.402 = 0.5.
Yuv yuvOf(QRgb p, const Weights& w) {
    const float r = qRed(p) / 255.0f, g = qGreen(p) / 255.0f, b = qBlue(p) / 255.0f;
    const float y = w.r * r + w.g * g + w.b * b;
    return {qAlpha(p) / 255.0f, y, (b - y) / (2 * (1 - w.b)), (r - y) / (2 * (1 - w.r))};
}

template <typename Sample>
void blendPlanes(AVFrame* frame, const AVPixFmtDescriptor* desc, const QImage& overlay, QPoint at) {
    // The overlay may hang over the frame's edges or lie outside it; the loops below stay inside
    // this rectangle, which keeps both the frame and the overlay reads in bounds.
    const QRect area = QRect(at, overlay.size()) & QRect(0, 0, frame->width, frame->height);
    if (area.isEmpty()) return;
    const Weights w = weightsOf(frame->colorspace);
    const int depth = desc->comp[0].depth;
    const float top = float((1 << depth) - 1);
    // Limited-range levels are defined for 8 bits and scale with the depth: at 10 bits `unit` is
    // 4, so luma starts at 64 and spans 876, and neutral chroma is 512.
    const float unit = float(1 << (depth - 8));
    const bool full = frame->color_range == AVCOL_RANGE_JPEG;
    const float yOffset = full ? 0 : 16 * unit, yRange = full ? top : 219 * unit;
    const float cOffset = full ? float(1 << (depth - 1)) : 128 * unit;
    const float cRange = full ? top : 224 * unit;
    // `under` is the share of the old sample that remains and `over` the finished overlay part.
    // Clamping to the depth's top value keeps rounding and out-of-range sums from wrapping round
    // in the sample type.
    auto put = [top](Sample* s, float under, float over) {
        *s = static_cast<Sample>(std::clamp(std::lround(*s * under + over), 0L, long(top)));
    };
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(overlay.constScanLine(y - at.y()))[x - at.x()];
    };

    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<Sample*>(frame->data[0] + ptrdiff_t(y) * frame->linesize[0]);
        for (int x = area.left(); x <= area.right(); ++x) {
            const Yuv c = yuvOf(pixel(x, y), w);
            // The offset is weighted by alpha because the old sample brings only its remaining
            // share of it. Half-transparent white on 8-bit black gives 8 + 8 + 109.5 = 125.5,
            // midway between 16 and 235.
            if (c.alpha > 0) put(row + x, 1 - c.alpha, yOffset * c.alpha + yRange * c.y);
        }
    }
    // Each chroma sample takes the mean of the pixels it covers (those of
    // the overlay and those beside it, which add nothing).
    const int cw = desc->log2_chroma_w, ch = desc->log2_chroma_h;
    // Shifting both edges includes chroma samples that are only partly covered: with halved
    // chroma, an overlay starting at row 5 begins at chroma row 2, which stands for rows 4 and 5.
    for (int cy = area.top() >> ch; cy <= area.bottom() >> ch; ++cy) {
        auto* u = reinterpret_cast<Sample*>(frame->data[1] + ptrdiff_t(cy) * frame->linesize[1]);
        auto* v = reinterpret_cast<Sample*>(frame->data[2] + ptrdiff_t(cy) * frame->linesize[2]);
        for (int cx = area.left() >> cw; cx <= area.right() >> cw; ++cx) {
            Yuv sum{0, 0, 0, 0};
            int covered = 0;
            for (int y = cy << ch; y < (cy + 1) << ch && y < frame->height; ++y) {
                for (int x = cx << cw; x < (cx + 1) << cw && x < frame->width; ++x) {
                    // Pixels inside the frame count even where the overlay is absent, so one
                    // opaque pixel out of four gives an alpha of 0.25. At an odd width or height
                    // the last sample covers fewer pixels, and the mean is taken over those alone.
                    ++covered;
                    if (!area.contains(x, y)) continue;
                    const Yuv c = yuvOf(pixel(x, y), w);
                    sum = {sum.alpha + c.alpha, 0, sum.pb + c.pb, sum.pr + c.pr};
                }
            }
            if (sum.alpha <= 0) continue;
            const float a = sum.alpha / covered;
            // The chroma sums are signed, so the offset moves them around the neutral level; an
            // overlay of grey pulls the sample towards neutral.
            put(u + cx, 1 - a, cOffset * a + cRange * sum.pb / covered);
            put(v + cx, 1 - a, cOffset * a + cRange * sum.pr / covered);
        }
    }
}

// The RGB side is full range in both directions; source and destination simply change places.
// Brightness 0 and 1 << 16 for contrast and saturation, which is 1.0 in 16.16 fixed point, leave
// the picture unchanged.
void useColours(SwsContext* context, const AVFrame* frame, bool toRgb) {
    const int* yuv = sws_getCoefficients(frame->colorspace);
    const int* rgb = sws_getCoefficients(SWS_CS_DEFAULT);
    const int fullYuv = frame->color_range == AVCOL_RANGE_JPEG;
    if (toRgb)
        sws_setColorspaceDetails(context, yuv, fullYuv, rgb, 1, 0, 1 << 16, 1 << 16);
    else
        sws_setColorspaceDetails(context, rgb, 1, yuv, fullYuv, 0, 1 << 16, 1 << 16);
}

}  // namespace

// Accepts just the layouts blendPlanes() can index directly: Y, U and V each in a plane of its
// own, as whole bytes or little-endian 16-bit words with the value in the low bits. NV12 fails
// because its U and V share a plane. A fourth, alpha component is not looked at, so such formats
// pass and their alpha plane stays as it was.
bool blendsInPlace(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const uint64_t unwanted = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                              AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BITSTREAM |
                              AV_PIX_FMT_FLAG_FLOAT;
    if (!d || (d->flags & unwanted) || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        d->nb_components < 3) {
        return false;
    }
    const int depth = d->comp[0].depth;
    if (depth < 8 || depth > 16) return false;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor& c = d->comp[i];
        if (c.plane != i || c.depth != depth || c.step != (depth > 8 ? 2 : 1) || c.shift ||
            c.offset) {
            return false;
        }
    }
    return true;
}

// The frame's planes are overwritten, so its buffers must be writable and not shared with a reader
// that expects the old picture.
Status OverlayBlender::blend(AVFrame* frame, const QImage& overlay, QPoint at) {
    if (overlay.format() != QImage::Format_ARGB32_Premultiplied) {
        return Status::failure("an overlay must be premultiplied ARGB32");
    }
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (!blendsInPlace(format)) return blendThroughRgb(frame, overlay, at);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // Depths above 8 bits are stored in two bytes per sample, which blendsInPlace() has checked
    // through the step.
    if (desc->comp[0].depth > 8)
        blendPlanes<uint16_t>(frame, desc, overlay, at);
    else
        blendPlanes<uint8_t>(frame, desc, overlay, at);
    return Status::success();
}

Status OverlayBlender::blendThroughRgb(AVFrame* frame, const QImage& overlay, QPoint at) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int w = frame->width, h = frame->height;
    if (rgb_.width() != w || rgb_.height() != h) {
        rgb_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        if (rgb_.isNull()) return Status::failure("out of memory");
    }
    // QImage's ARGB32 is BGRA in memory on a little-endian machine.
    toRgb_.reset(sws_getCachedContext(toRgb_.release(), w, h, format, w, h, AV_PIX_FMT_BGRA,
                                      SWS_POINT, nullptr, nullptr, nullptr));
    fromRgb_.reset(sws_getCachedContext(fromRgb_.release(), w, h, AV_PIX_FMT_BGRA, w, h, format,
                                        SWS_POINT, nullptr, nullptr, nullptr));
    if (!toRgb_ || !fromRgb_) {
        return Status::failure(std::string("subtitles cannot be drawn on pictures in ") +
                               (av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "?"));
    }
    // Set for every frame, because the cached contexts are matched by size and format, while
    // matrix and range can change from one frame to the next.
    useColours(toRgb_.get(), frame, true);
    useColours(fromRgb_.get(), frame, false);
    uint8_t* rgb[4] = {rgb_.bits()};
    int rgbStride[4] = {static_cast<int>(rgb_.bytesPerLine())};
    sws_scale(toRgb_.get(), frame->data, frame->linesize, 0, h, rgb, rgbStride);
    {
        // The painter lives in a scope of its own so that painting has ended before the pixels are
        // read back.
        QPainter painter(&rgb_);
        painter.drawImage(at, overlay);
    }
    const uint8_t* back[4] = {rgb_.constBits()};
    // The whole frame is written back, so pixels outside the overlay pass through both conversions
    // as well and may change slightly by rounding.
    sws_scale(fromRgb_.get(), back, rgbStride, 0, h, frame->data, frame->linesize);
    return Status::success();
}

}  // namespace orxr
