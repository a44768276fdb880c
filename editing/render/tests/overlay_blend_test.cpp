// Overlays laid onto frames in their own pixel formats: white text turns into
// the format's white, half see-through into the midpoint, and no sample
// outside the overlay changes.
#include "overlay_blend.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

struct BlendCase {
    const char* name;
    AVPixelFormat format;
    AVColorRange range;
    // In the format's own code values: limited-range white is 235 in 8 bits and 235 × 4 = 940 in
    // 10; for RGB it is the red value.
    int white;  // the luma of white
    int black;  // of black
};

class OverlayBlend : public testing::TestWithParam<BlendCase> {};

// av_frame_get_buffer allocates from the format and size, so these are set first. The line sizes
// are copied because av_image_fill_black takes them as ptrdiff_t.
ff::FramePtr blackFrame(const BlendCase& c) {
    ff::FramePtr f = ff::makeFrame();
    f->width = 64;
    f->height = 32;
    f->format = c.format;
    f->color_range = c.range;
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    ptrdiff_t lines[4] = {f->linesize[0], f->linesize[1], f->linesize[2], f->linesize[3]};
    av_image_fill_black(f->data, lines, c.format, c.range, f->width, f->height);
    return f;
}

// x and y count samples of the given plane, so a caller reading subsampled chroma scales them
// itself. For packed RGB this reads the pixel's first byte, which in RGB24 is red.
int sample(const AVFrame* f, int plane, int x, int y) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const uint8_t* row = f->data[plane] + ptrdiff_t(y) * f->linesize[plane];
    if (d->flags & AV_PIX_FMT_FLAG_RGB) return row[3 * x];
    return d->comp[0].depth > 8 ? reinterpret_cast<const uint16_t*>(row)[x] : row[x];
}

TEST_P(OverlayBlend, WhiteAndHalfWhiteLandInTheFormatsOwnValues) {
    const BlendCase& c = GetParam();
    ff::FramePtr frame = blackFrame(c);
    QImage overlay(16, 8, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::white);
    for (int x = 8; x < 16; ++x) {
        for (int y = 0; y < 8; ++y)
            overlay.setPixel(x, y, qRgba(128, 128, 128, 128));  // premultiplied half white
    }
    orxr::OverlayBlender blender;
    // Laid at 8,4 the overlay covers columns 8 to 23 and rows 4 to 11: opaque up to column 15,
    // half see-through from 16. Columns 10 and 20 sample one half each.
    ASSERT_TRUE(blender.blend(frame.get(), overlay, QPoint(8, 4)).ok());
    EXPECT_NEAR(sample(frame.get(), 0, 10, 6), c.white, 1);
    // Alpha 128 of 255 is slightly more than half, so the tolerance grows with the range: 219 /
    // 100 + 1 ≈ 3.2 in limited 8 bits, 9.76 in 10.
    EXPECT_NEAR(sample(frame.get(), 0, 20, 6), (c.white + c.black) / 2.0,
                (c.white - c.black) / 100.0 + 1);
    // The first four points lie one sample outside the left, right, top and bottom edges; the last
    // two are corners of the frame.
    for (auto [x, y] : {std::pair{7, 6}, {24, 6}, {10, 3}, {10, 12}, {0, 0}, {63, 31}}) {
        EXPECT_EQ(sample(frame.get(), 0, x, y), c.black) << x << "," << y;
    }
}

TEST_P(OverlayBlend, ChromaStaysGreyUnderGreyText) {
    const BlendCase& c = GetParam();
    // Skipped before plane 1 is read, which packed RGB24 does not have.
    if (!orxr::blendsInPlace(c.format)) GTEST_SKIP() << "through RGB";
    ff::FramePtr frame = blackFrame(c);
    // Black has the same neutral value in both chroma planes, so one reading serves for both.
    const int grey = sample(frame.get(), 1, 0, 0);
    QImage overlay(10, 10, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(QColor(200, 200, 200, 255));
    orxr::OverlayBlender blender;
    // Of the overlay's columns -3 to 6 and rows 27 to 36, only columns 0 to 6 and rows 27 to 31
    // are in the frame.
    ASSERT_TRUE(blender.blend(frame.get(), overlay, QPoint(-3, 27)).ok());     // past two edges
    // Luma row 30 is chroma row 15 in 4:2:0 and stays 30 in 4:2:2 and 4:4:4.
    const int chromaRow = 30 >> av_pix_fmt_desc_get(c.format)->log2_chroma_h;  // under the grey
    EXPECT_NEAR(sample(frame.get(), 1, 0, chromaRow), grey, 1);
    EXPECT_NEAR(sample(frame.get(), 2, 0, chromaRow), grey, 1);
    // Shows that the overlay was drawn at all; without it, unchanged chroma would prove nothing.
    EXPECT_GT(sample(frame.get(), 0, 0, 31), c.black);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OverlayBlend,
    testing::Values(BlendCase{"Yuv420pLimited", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 235, 16},
                    BlendCase{"Yuv420pFull", AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 255, 0},
                    BlendCase{"Yuv422p10", AV_PIX_FMT_YUV422P10LE, AVCOL_RANGE_MPEG, 940, 64},
                    BlendCase{"Yuv444p", AV_PIX_FMT_YUV444P, AVCOL_RANGE_MPEG, 235, 16},
                    BlendCase{"Rgb24ThroughSwscale", AV_PIX_FMT_RGB24, AVCOL_RANGE_JPEG, 255, 0}),
    [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

}  // namespace
