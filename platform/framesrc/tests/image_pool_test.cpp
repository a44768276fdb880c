// The pool of thumbnail decoders: reused for pictures of one movie, bounded
// across many movies, emptied by mem_collection.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ff/image.h"
#include "ff/movie.h"
#include "image_decoder_pool.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

// The frame is dropped as soon as it is compared with null, so what a call leaves behind is its
// idle decoder, which the tests then count.
bool picture(std::string const& name, double position) {
    std::string const path = mediaPath(name);
    return ff::getMovieImage(path.c_str(), {position, {0, 0}, 64, 0, 1, 0}, nullptr) != nullptr;
}

class ImagePool : public testing::Test {
protected:
    // The pool outlives a single test, so without this the counts below would include decoders
    // left by earlier ones.
    void SetUp() override { ff::releaseIdleImageDecoders(0); }
};

TEST_F(ImagePool, PicturesOfOneMovieShareOneDecoder) {
    for (double position : {0.1, 0.5, 0.9}) ASSERT_TRUE(picture("sample.mp4", position));
    EXPECT_EQ(ff::releaseIdleImageDecoders(0), 1u);
    EXPECT_EQ(ff::releaseIdleImageDecoders(0), 0u);
}

TEST_F(ImagePool, KeepsTheDecodersOfTheLastFourMoviesOnly) {
    // Six movies leave one decoder each at first; a count of four means two were closed on the
    // way.
    for (char const* name : {"h264_bframes.mp4", "vp9.webm", "mpeg4.avi", "odd_318x242.mp4",
                             "rotated90.mp4", "sample.mp4"})
        ASSERT_TRUE(picture(name, 0.5)) << name;
    EXPECT_EQ(ff::releaseIdleImageDecoders(0), 4u);
}

TEST_F(ImagePool, KeepsAtMostTwoIdleDecodersOfAMovieWhateverTheCallers) {
    std::vector<std::thread> callers;
    // i is captured by value because the loop changes it while the threads run.
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([i] { EXPECT_TRUE(picture("sample.mp4", 0.2 * i)); });
    for (auto& t : callers) t.join();
    // An upper bound only: how many calls overlap depends on scheduling.
    EXPECT_LE(ff::releaseIdleImageDecoders(0), 2u);
}

TEST_F(ImagePool, MemCollectionClosesIdleDecoders) {
    ASSERT_TRUE(picture("sample.mp4", 0.5));
    ff::mem_collection(0);
    EXPECT_EQ(ff::releaseIdleImageDecoders(0), 0u);
}

}  // namespace
