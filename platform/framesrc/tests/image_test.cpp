// Single pictures: getMovieImage in both forms, rotation, sizes and pixel formats.

#include "ff/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "ff/decoder.h"
#include "ff/movie.h"
#include "ffref/rgba.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

double secs(ff::Rational r) { return r.toDouble(); }

TEST(MovieImage, PositionsGiveTheExactFramesThere) {
    std::string const path = mediaPath("h264_bframes.mp4");
    ff::MovieCtx* m = ff::getMovieInfo(path.c_str(), nullptr);
    ASSERT_TRUE(m);
    double const duration = m->duration_ / 1e6, interval = 1001.0 / 30000;
    std::set<uint64_t> pictures;
    for (int i = 0; i < 10; ++i) {
        double const pos = 0.05 + 0.1 * i;
        ff::Rational actual{-1, 1};
        auto f = ff::getMovieImage(path.c_str(), {pos, {0, 0}, 160, 0, 1, 0}, &actual);
        ASSERT_TRUE(f) << pos;
        EXPECT_EQ(f->width_, 160);
        EXPECT_EQ(f->height_, 120);
        EXPECT_EQ(f->linesize_, 4 * f->width_);
        EXPECT_EQ(secs(actual), secs(f->time_));
        EXPECT_LE(secs(actual), pos * duration + 1e-9);
        EXPECT_GT(secs(actual), pos * duration - interval);
        pictures.insert(ffref::checksum(*f));
    }
    EXPECT_EQ(pictures.size(), 10u);
}

TEST(MovieImage, TimeFormAndLimits) {
    std::string const path = mediaPath("sample.mp4");
    ff::Rational actual;
    auto f = ff::getMovieImage(path.c_str(), {0.0, {2000, 1000}, 0, 0, 1, 0}, &actual);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width_, 1280);
    EXPECT_EQ(f->height_, 720);
    EXPECT_EQ(secs(actual), 2.0);  // 25 fps: a frame starts exactly there
    // Both limits: the picture fits inside, aspect kept.
    f = ff::getMovieImage(path.c_str(), {0.0, {2000, 1000}, 200, 200, 1, 0}, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width_, 200);
    EXPECT_EQ(f->height_, 113);
    f = ff::getMovieImage(path.c_str(), {0.0, {2000, 1000}, 0, 90, 1, 0}, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width_, 160);
    EXPECT_EQ(f->height_, 90);
    // Audio only: no picture.
    EXPECT_FALSE(
        ff::getMovieImage(mediaPath("audio_aac.m4a").c_str(), {0.5, {0, 0}, 0, 0, 1, 0}, &actual));
}

std::shared_ptr<ff::VFrameCtx> frameOf(char const* name, ff::Rational t, int divider = 1) {
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath(name).c_str(), nullptr);
    if (!m || !m->videoCount_) return nullptr;
    ff::FFDecoder dec;
    if (!dec.open(m->streams_[m->videoIndex_[0]])) return nullptr;
    return dec.getVideoFrame({t, 1, divider, 0});
}

uint32_t pixel(ff::VFrameCtx const& f, int x, int y) {
    uint32_t p;
    std::memcpy(&p, f.pixels_ + size_t(y) * f.linesize_ + size_t(x) * 4, 4);
    return p;
}

TEST(VideoFrames, RotationMetadataTurnsThePicture) {
    auto upright = frameOf("rotated90.mp4", {1, 1});
    auto stored = frameOf("odd_318x242.mp4", {1, 1});
    ASSERT_TRUE(upright && stored);
    ASSERT_EQ(upright->width_, 242);
    ASSERT_EQ(upright->height_, 318);
    EXPECT_EQ(upright->originWidth_, 242);
    // A matrix of 90° (counter-clockwise in its own convention) is shown turned
    // counter-clockwise, as FFmpeg's player shows it: the stored top-right corner
    // comes to the top left.
    for (int y = 0; y < stored->height_; y += 7)
        for (int x = 0; x < stored->width_; x += 5)
            ASSERT_EQ(pixel(*upright, y, stored->width_ - 1 - x), pixel(*stored, x, y))
                << x << "," << y;
}

TEST(VideoFrames, DividerReducesAndKeepsTheOrigin) {
    auto f = frameOf("h264_bframes.mp4", {1, 1}, 2);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width_, 160);
    EXPECT_EQ(f->height_, 120);
    EXPECT_EQ(f->originWidth_, 320);
    EXPECT_EQ(f->originHeight_, 240);
    EXPECT_EQ(f->nbytes_, 160 * 4 * 120);

    ff::MovieCtx* m = ff::getMovieInfo(mediaPath("sample.mp4").c_str(), nullptr);
    ASSERT_TRUE(m);
    ff::FFDecoder dec;
    EXPECT_EQ(dec.getImageDivider(ff::MemoryMode_Preview), 1);  // closed
    ASSERT_TRUE(dec.open(m->streams_[m->videoIndex_[0]]));
    EXPECT_EQ(dec.getImageDivider(ff::MemoryMode_Preview), 1);  // 1280×720 fits
    EXPECT_EQ(dec.getImageDivider(ff::MemoryMode_Output), 1);
}

// A decoder that converts one frame at two sizes (a small picture while
// scrubbing, the full one at rest) gives the same colours at the full size
// before and after: a new scaler for a new size takes the movie's colour
// space again.
TEST(VideoFrames, ChangingTheSizeKeepsTheColours) {
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath("sample.mp4").c_str(), nullptr);
    ASSERT_TRUE(m);
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(m->streams_[m->videoIndex_[0]]));
    auto first = dec.getVideoFrame({{1, 1}, 1, 1, 0});
    ASSERT_TRUE(first);
    std::vector<uint8_t> const before(first->pixels_, first->pixels_ + first->nbytes_);
    first.reset();
    for (int divider : {2, 1}) {
        auto f = dec.getVideoFrame({{1, 1}, 1, divider, 0});
        ASSERT_TRUE(f);
        ASSERT_EQ(f->width_, 1280 / divider);
        if (divider == 1) {
            ASSERT_EQ(size_t(f->nbytes_), before.size());
            EXPECT_EQ(std::memcmp(f->pixels_, before.data(), before.size()), 0);
        }
    }
}

TEST(VideoFrames, TenBitMatchesTheEightBitEncodingOfTheSameSource) {
    // Both files encode the same pattern at 25 fps: the pictures differ only by coding loss.
    auto deep = frameOf("h264_10bit.mp4", {1, 1});
    auto plain = frameOf("vp9.webm", {1, 1});
    ASSERT_TRUE(deep && plain);
    ASSERT_EQ(deep->width_, plain->width_);
    ASSERT_EQ(deep->height_, plain->height_);
    double diff = 0;
    for (int i = 0; i < deep->nbytes_; ++i)
        diff += std::abs(int(deep->pixels_[i]) - int(plain->pixels_[i]));
    EXPECT_LT(diff / deep->nbytes_, 8.0);
    for (int i = 3; i < deep->nbytes_; i += 4) ASSERT_EQ(deep->pixels_[i], 255);  // opaque
}

}  // namespace
