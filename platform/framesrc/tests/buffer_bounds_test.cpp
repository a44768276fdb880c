// swscale writes whole SIMD blocks: the buffers it writes into must hold the
// overhang. Each buffer here is followed by a canary that the conversion must
// leave untouched, for widths that are and are not multiples of the blocks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <tuple>

#include "padded_buffer.h"
#include "rgba_converter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

size_t const kCanary = 256;
uint8_t const kCanaryByte = 0xA5;
std::atomic<int> g_damaged{0};
std::atomic<int> g_freed{0};

struct Guarded {
    size_t size;
};

void freeGuarded(void* opaque, uint8_t* data) {
    auto* g = static_cast<Guarded*>(opaque);
    for (size_t i = 0; i < kCanary; ++i) {
        if (data[g->size + i] != kCanaryByte) {
            ++g_damaged;
            break;
        }
    }
    ++g_freed;
    delete g;
    av_free(data);
}

// Every buffer the library allocates for FFmpeg to write into, with a canary
// after its end. Aligned as av_malloc aligns: the SIMD paths that overrun are
// taken only for aligned destinations.
AVBufferRef* guardedAlloc(size_t size) {
    auto* data = static_cast<uint8_t*>(av_malloc(size + kCanary));
    if (!data) return nullptr;
    std::memset(data + size, kCanaryByte, kCanary);
    AVBufferRef* buf = av_buffer_create(data, size, freeGuarded, new Guarded{size}, 0);
    if (!buf) av_free(data);
    return buf;
}

ff::FramePtr sourceFrame(AVPixelFormat format, int width, int height) {
    ff::FramePtr f = ff::makeFrame();
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    // A flat mid grey: every converted pixel comes out the same.
    AVPixFmtDescriptor const* desc = av_pix_fmt_desc_get(format);
    int const depth = desc->comp[0].depth;
    for (int plane = 0; plane < 3; ++plane) {
        int const h = plane == 0 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
        // The whole row, padding included: the scaler's filters may read into it.
        int const w = f->linesize[plane] / (depth > 8 ? 2 : 1);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = f->data[plane] + size_t(y) * f->linesize[plane];
            for (int x = 0; x < w; ++x) {
                int const v = plane == 0 ? 100 << (depth - 8) : 128 << (depth - 8);
                if (depth > 8) {
                    uint16_t const s = uint16_t(v);
                    std::memcpy(row + 2 * x, &s, 2);
                } else {
                    row[x] = uint8_t(v);
                }
            }
        }
    }
    return f;
}

using Case = std::tuple<int, int, AVPixelFormat, int>;  // width, divider, format, rotation

class BufferBounds : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ff::setPictureAllocatorForTesting(guardedAlloc); }
    void TearDown() override { ff::setPictureAllocatorForTesting(nullptr); }
};

TEST_P(BufferBounds, ConversionStaysInsideItsBuffers) {
    auto const [width, divider, format, rotation] = GetParam();
    // An even height takes swscale's unscaled SIMD path for 4:2:0, an odd one the scaler.
    for (int height : {16, 17}) {
        SCOPED_TRACE(height);
        g_damaged = 0;
        g_freed = 0;
        ff::FramePtr src = sourceFrame(format, width, height);
        ASSERT_TRUE(src);
        {
            ff::RgbaConverter converter(rotation);
            for (int round = 0; round < 2; ++round) {  // the second takes a buffer from the pool
                auto out = converter.convert(src.get(), ff::Fit{divider, 0, 0});
                ASSERT_TRUE(out);
                int const dispW = rotation % 180 ? height : width,
                          dispH = rotation % 180 ? width : height;
                EXPECT_EQ(out->width_, std::max(1, dispW / divider));
                EXPECT_EQ(out->height_, std::max(1, dispH / divider));
                ASSERT_GE(out->linesize_, 4 * out->width_);
                EXPECT_EQ(out->nbytes_, out->linesize_ * out->height_);
                // Rows are laid out at the reported stride: the first and last pixel of
                // every row are the same opaque grey as the picture's first pixel (give
                // or take the rounding of the scaler's edge filters).
                uint8_t const* first = out->pixels_;
                for (int y = 0; y < out->height_; ++y) {
                    uint8_t const* row = out->pixels_ + size_t(y) * out->linesize_;
                    for (uint8_t const* px : {row, row + 4 * size_t(out->width_ - 1)}) {
                        for (int c = 0; c < 3; ++c) ASSERT_NEAR(px[c], first[c], 6) << "row " << y;
                        ASSERT_EQ(px[3], 255) << "row " << y;
                    }
                }
            }
        }
        // The converter and its frames are gone: every guarded buffer came back.
        EXPECT_GT(g_freed.load(), 0);
        EXPECT_EQ(g_damaged.load(), 0) << "a conversion wrote past the end of its buffer";
    }
}

std::string caseName(::testing::TestParamInfo<Case> const& info) {
    auto const [width, divider, format, rotation] = info.param;
    std::string name = std::string(av_get_pix_fmt_name(format)) + "_w" + std::to_string(width) +
                       "_d" + std::to_string(divider);
    if (rotation) name += "_r" + std::to_string(rotation);
    return name;
}

INSTANTIATE_TEST_SUITE_P(OddWidths, BufferBounds,
                         ::testing::Combine(::testing::Values(1, 2, 3, 333, 854, 1366, 4097, 8200),
                                            ::testing::Values(1, 2, 3),
                                            ::testing::Values(AV_PIX_FMT_YUV420P,
                                                              AV_PIX_FMT_YUV444P,
                                                              AV_PIX_FMT_YUV420P10LE),
                                            ::testing::Values(0)),
                         caseName);

// The turned path scales into a buffer of its own before turning the picture.
INSTANTIATE_TEST_SUITE_P(Turned, BufferBounds,
                         ::testing::Combine(::testing::Values(3, 333, 4097),
                                            ::testing::Values(1, 3),
                                            ::testing::Values(AV_PIX_FMT_YUV420P),
                                            ::testing::Values(90, 180)),
                         caseName);

}  // namespace
