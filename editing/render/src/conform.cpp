/*
 * Brings pictures to a wanted size or bit depth without passing through RGB canvases. fit() scales
 * a picture into a black frame, using planeOffset() to find where it begins in each plane, while
 * deepen() only widens 8-bit samples and leaves the size alone. Conformer keeps its output frames
 * and scaler between calls, so a run of like pictures reuses them; the frame handed out belongs to
 * it and may be rewritten by the next call of the same method.
 */
#include "conform.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orxr {
ptrdiff_t planeOffset(const AVPixFmtDescriptor* desc, int plane, int x, int y, int linesize) {
    int step = 1;
    bool chroma = false;
    // The plane's first component decides its step and whether it is subsampled. In 4:2:0 with
    // separate planes, x 100 and y 50 in plane 1 with a linesize of 512 become 50 and 25, so the
    // offset is 25 × 512 + 50 = 12850. Alpha, as component 3, stays at full resolution.
    for (int c = 0; c < desc->nb_components; ++c) {
        if (desc->comp[c].plane != plane) continue;
        step = desc->comp[c].step;
        if ((c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) chroma = true;
        break;
    }
    int px = chroma ? x >> desc->log2_chroma_w : x;
    int py = chroma ? y >> desc->log2_chroma_h : y;
    return static_cast<ptrdiff_t>(py) * linesize + static_cast<ptrdiff_t>(px) * step;
}

ff::FramePtr blackFrame(int width, int height, AVPixelFormat format, AVColorRange range) {
    ff::FramePtr frame = ff::makeFrame();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    frame->color_range = range;
    // The new buffer's contents are undefined until the fill below. Callers have to check for
    // null, which means there was no memory.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    ptrdiff_t lines[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2],
                          frame->linesize[3]};
    // Black differs by range: 8-bit luma is 16 in limited range and 0 in full. An unspecified
    // range is filled as limited.
    av_image_fill_black(frame->data, lines, format,
                        range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, width,
                        height);
    return frame;
}

// Widens samples by shifting alone, so no scaler rounds or dithers them. On false, `out` is left
// untouched.
bool Conformer::deepen(const AVFrame* source, AVPixelFormat format, const AVFrame** out) {
    const AVPixFmtDescriptor* from =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    const AVPixFmtDescriptor* to = av_pix_fmt_desc_get(format);
    const int planarYuv = AV_PIX_FMT_FLAG_PLANAR;
    // Layout flags beyond planar, such as RGB or alpha, rule a format out, and the chroma
    // subsampling has to match because samples are carried over one for one.
    if (!from || !to || (from->flags & ~AV_PIX_FMT_FLAG_BE) != planarYuv ||
        (to->flags & ~AV_PIX_FMT_FLAG_BE) != planarYuv ||
        from->nb_components != to->nb_components || from->log2_chroma_w != to->log2_chroma_w ||
        from->log2_chroma_h != to->log2_chroma_h || from->comp[0].depth != 8 ||
        to->comp[0].depth <= 8 || to->comp[0].depth > 16 || (to->flags & AV_PIX_FMT_FLAG_BE)) {
        return false;
    }
    // Another holder of the last frame's buffer must not see it change, so making it writable
    // copies a shared buffer first.
    if (!deep_ || deep_->width != source->width || deep_->height != source->height ||
        deep_->format != format || av_frame_make_writable(deep_.get()) < 0) {
        deep_ = ff::makeFrame();
        deep_->width = source->width;
        deep_->height = source->height;
        deep_->format = format;
        if (av_frame_get_buffer(deep_.get(), 0) < 0) return false;
    }
    // For 10 bits the shift is 2: limited-range black 16 becomes 64 and white 235 becomes 940, the
    // same levels at the new depth.
    const int shift = to->comp[0].depth - 8;
    for (int p = 0; p < from->nb_components; ++p) {
        // Rounded up, since a 4:2:0 picture 1919 wide has 960 chroma columns; rounding down would
        // leave the last one unwritten.
        const int w = p ? AV_CEIL_RSHIFT(source->width, from->log2_chroma_w) : source->width;
        const int h = p ? AV_CEIL_RSHIFT(source->height, from->log2_chroma_h) : source->height;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = source->data[p] + static_cast<ptrdiff_t>(y) * source->linesize[p];
            auto* row = reinterpret_cast<uint16_t*>(deep_->data[p] +
                                                    static_cast<ptrdiff_t>(y) * deep_->linesize[p]);
            for (int x = 0; x < w; ++x) row[x] = static_cast<uint16_t>(in[x] << shift);
        }
    }
    av_frame_copy_props(deep_.get(), source);
    *out = deep_.get();
    return true;
}

// The source's width and height must not be zero, as both are divided by.
Status Conformer::fit(const AVFrame* source, int width, int height, AVPixelFormat format,
                      const AVFrame** out) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // Palette indices cannot be blended by scaling, and bit-packed pixels do not start at the
    // whole-byte offsets planeOffset() gives.
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM))) {
        return Status::failure("pictures cannot be fitted into this pixel format");
    }
    const int alignW = 1 << desc->log2_chroma_w, alignH = 1 << desc->log2_chroma_h;
    // Fit inside, aspect kept (square pixels), in whole chroma samples.
    int64_t w = width, h = static_cast<int64_t>(width) * source->height / source->width;
    // A 1440×1080 source for 1920×1080 first gets height 1440, which is too tall, so height
    // becomes 1080 and width 1440, with 240 columns of border on the left.
    if (h > height) {
        h = height;
        w = static_cast<int64_t>(height) * source->width / source->height;
    }
    // Rounding down keeps edges on chroma samples: 1080×1920 into 1920×1080 in 4:2:0 gives width
    // 607, cut to 606, and x 657 becomes 656. The lower bound keeps a very thin picture from
    // vanishing.
    w = std::max<int64_t>(alignW, w / alignW * alignW);
    h = std::max<int64_t>(alignH, h / alignH * alignH);
    const int x = static_cast<int>((width - w) / 2 / alignW * alignW);
    const int y = static_cast<int>((height - h) / 2 / alignH * alignH);

    // The range is compared too, because borders filled for one range would not be black in the
    // other.
    if (!canvas_ || canvas_->width != width || canvas_->height != height ||
        canvas_->format != format || canvas_->color_range != source->color_range) {
        canvas_ = blackFrame(width, height, format, source->color_range);
        if (!canvas_) return Status::failure("out of memory");
    } else if (av_frame_make_writable(canvas_.get()) < 0) {
        return Status::failure("out of memory");
    }
    // The borders stay black from the last call only when the placement is the same.
    if (!scaled_ || scaled_->width != w || scaled_->height != h) {
        canvas_ = blackFrame(width, height, format, source->color_range);
        if (!canvas_) return Status::failure("out of memory");
        // scaled_ gets no pixels of its own; it only remembers the last fitted size, to tell when
        // old picture edges would show in the borders.
        scaled_ = ff::makeFrame();
        scaled_->width = static_cast<int>(w);
        scaled_->height = static_cast<int>(h);
    }
    // sws_getCachedContext either returns the context it is given or frees it and makes another,
    // so ownership is released first to avoid a double free.
    sws_.reset(sws_getCachedContext(
        sws_.release(), source->width, source->height, static_cast<AVPixelFormat>(source->format),
        scaled_->width, scaled_->height, format, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws_) return Status::failure("pictures of this format cannot be scaled");
    uint8_t* dst[4] = {};
    int planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        dst[p] = canvas_->data[p] + planeOffset(desc, p, x, y, canvas_->linesize[p]);
    }
    // Each plane pointer starts at the picture's corner but steps by the canvas's linesize, so
    // rows land between the borders.
    sws_scale(sws_.get(), source->data, source->linesize, 0, source->height, dst,
              canvas_->linesize);
    // Carries over the timestamp and colour tags; the canvas keeps its own size and format.
    av_frame_copy_props(canvas_.get(), source);
    *out = canvas_.get();
    return Status::success();
}

}  // namespace orxr
