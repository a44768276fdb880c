// The frames kept for steps back are copies in memory of the cache's own: every
// pixel layout must come out the same, copies must outlive the store that made
// them, and memory let go by mem_collection must not be kept for later.

#include "frame_store.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

using ff::FramePtr;

// A picture whose every byte (padding included) is noise from `seed`.
FramePtr noisePicture(AVPixelFormat fmt, int w, int h, unsigned seed) {
    FramePtr f = ff::makeFrame();
    f->format = fmt;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    std::mt19937 rng(seed);
    for (AVBufferRef* b : f->buf)
        if (b)
            for (size_t i = 0; i < b->size; ++i) b->data[i] = uint8_t(rng());
    f->pts = 1234;
    f->colorspace = AVCOL_SPC_BT709;
    f->color_range = AVCOL_RANGE_JPEG;
    return f;
}

// Compares the bytes that make up the picture (not the padding); "" when equal.
std::string differs(AVFrame const* a, AVFrame const* b) {
    if (a->format != b->format || a->width != b->width || a->height != b->height)
        return "format or size";
    auto const fmt = AVPixelFormat(a->format);
    AVPixFmtDescriptor const* desc = av_pix_fmt_desc_get(fmt);
    if (desc->flags & AV_PIX_FMT_FLAG_PAL)
        if (memcmp(a->data[1], b->data[1], 256 * 4) != 0) return "palette";
    int const planes = av_pix_fmt_count_planes(fmt);
    for (int p = 0; p < planes; ++p) {
        int const bytes = av_image_get_linesize(fmt, a->width, p);
        bool const chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        int const rows = chroma ? AV_CEIL_RSHIFT(a->height, desc->log2_chroma_h) : a->height;
        for (int y = 0; y < rows; ++y)
            if (memcmp(a->data[p] + y * a->linesize[p], b->data[p] + y * b->linesize[p],
                       size_t(bytes)) != 0)
                return "plane " + std::to_string(p) + " row " + std::to_string(y);
    }
    return "";
}

class FrameStoreLayouts : public ::testing::TestWithParam<std::tuple<AVPixelFormat, int, int>> {};

TEST_P(FrameStoreLayouts, TheCopyIsThePictureInAlignedRows) {
    auto const [fmt, w, h] = GetParam();
    FramePtr src = noisePicture(fmt, w, h, 7);
    ASSERT_TRUE(src);
    ff::FrameStore store;
    ASSERT_GT(ff::FrameStore::bytesFor(src.get()), 0u);
    FramePtr copy = store.copy(src.get(), 4);
    ASSERT_TRUE(copy);
    EXPECT_EQ(differs(src.get(), copy.get()), "");
    EXPECT_EQ(copy->pts, 1234);
    EXPECT_EQ(copy->colorspace, AVCOL_SPC_BT709);
    EXPECT_EQ(copy->color_range, AVCOL_RANGE_JPEG);
    for (int p = 0; p < av_pix_fmt_count_planes(fmt); ++p) {
        EXPECT_EQ(copy->linesize[p] % 64, 0) << "plane " << p;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->data[p]) % 64, 0u) << "plane " << p;
    }
    EXPECT_LE(ff::FrameStore::bytesFor(src.get()), copy->buf[0]->size);
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameStoreLayouts,
                         ::testing::Values(std::make_tuple(AV_PIX_FMT_YUV420P, 1920, 1080),
                                           std::make_tuple(AV_PIX_FMT_YUV420P, 318, 242),
                                           std::make_tuple(AV_PIX_FMT_YUV420P, 1, 1),
                                           std::make_tuple(AV_PIX_FMT_YUV420P10LE, 99, 51),
                                           std::make_tuple(AV_PIX_FMT_NV12, 101, 33),
                                           std::make_tuple(AV_PIX_FMT_YUVA444P, 65, 3),
                                           std::make_tuple(AV_PIX_FMT_RGB24, 33, 7),
                                           std::make_tuple(AV_PIX_FMT_PAL8, 17, 5),
                                           std::make_tuple(AV_PIX_FMT_MONOWHITE, 13, 3),
                                           std::make_tuple(AV_PIX_FMT_GRAY16BE, 7, 9)));

TEST(FrameStore, CopiesOutliveTheStoreAndOverflowTheSlotsIntact) {
    std::vector<FramePtr> sources, copies;
    {
        ff::FrameStore store;
        // Three copies in two slots: the third goes to ordinary memory.
        for (unsigned i = 0; i < 3; ++i) {
            sources.push_back(noisePicture(AV_PIX_FMT_YUV420P, 64, 48, i));
            copies.push_back(store.copy(sources.back().get(), 2));
            ASSERT_TRUE(copies.back());
        }
        store.release();
        ff::FrameStore::releaseSpare();
    }
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(differs(sources[i].get(), copies[i].get()), "") << i;
}

TEST(FrameStore, OnlyMemoryLetGoBeforeAReleaseIsKeptAsTheSpare) {
    ff::FrameStore::releaseSpare();
    FramePtr src = noisePicture(AV_PIX_FMT_YUV420P, 64, 48, 1);
    {
        ff::FrameStore store;
        ASSERT_TRUE(store.copy(src.get(), 3));
    }
    EXPECT_EQ(ff::FrameStore::releaseSpare(), 1u) << "the store's mapping was kept for the next";
    EXPECT_EQ(ff::FrameStore::releaseSpare(), 0u);

    // A copy still held while memory is released: its mapping is freed when it
    // comes back, not kept.
    FramePtr held;
    {
        ff::FrameStore store;
        held = store.copy(src.get(), 3);
        ASSERT_TRUE(held);
    }
    EXPECT_EQ(ff::FrameStore::releaseSpare(), 0u);
    EXPECT_EQ(differs(src.get(), held.get()), "");
    held.reset();
    EXPECT_EQ(ff::FrameStore::releaseSpare(), 0u);

    // A new store after the release takes up the spare again, and reuses it.
    {
        ff::FrameStore store;
        ASSERT_TRUE(store.copy(src.get(), 3));
    }
    {
        ff::FrameStore store;
        FramePtr again = store.copy(src.get(), 2);
        ASSERT_TRUE(again);
        EXPECT_EQ(differs(src.get(), again.get()), "");
    }
    EXPECT_EQ(ff::FrameStore::releaseSpare(), 1u);
}

// Copies made at once after prepare, while its thread is still faulting in
// the slots, and a release while it may still run.
TEST(FrameStore, CopiesIntoSlotsBeingFaultedInAreThePictures) {
    ff::FrameStore::releaseSpare();
    std::vector<FramePtr> sources;
    for (unsigned i = 0; i < 4; ++i)
        sources.push_back(noisePicture(AV_PIX_FMT_YUV420P, 1920, 1080, 40 + i));
    ASSERT_TRUE(sources.back());
    for (int round = 0; round < 3; ++round) {
        ff::FrameStore store;
        store.prepare(sources[0].get(), 24, 24);
        std::vector<FramePtr> copies;
        for (auto const& src : sources) {
            copies.push_back(store.copy(src.get(), 24));
            ASSERT_TRUE(copies.back());
        }
        for (size_t i = 0; i < sources.size(); ++i)
            EXPECT_EQ(differs(sources[i].get(), copies[i].get()), "") << i;
        store.prepare(sources[0].get(), 24, 24);  // from the first slot not handed out
        if (round == 2) ff::FrameStore::releaseSpare();
        store.release();
        for (size_t i = 0; i < sources.size(); ++i)
            EXPECT_EQ(differs(sources[i].get(), copies[i].get()), "") << i;
    }
    ff::FrameStore::releaseSpare();
}

}  // namespace
