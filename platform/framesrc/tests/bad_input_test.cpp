// Missing, damaged and non-media files: a null context or empty frames, never a
// crash or a hang.

#include <gtest/gtest.h>

#include "ff/decoder.h"
#include "ff/image.h"
#include "ff/movie.h"
#include "log_capture.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

struct BadCase {
    char const* name;
    std::string path;
    // When false, the probe must return null; when true, null and a context are both accepted.
    bool mayOpen;  // damaged but still a movie: a context is fine, frames may be missing
};

void PrintTo(BadCase const& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Runs the path through probe, then a single picture, then every stream that opens. What is
// checked depends on whether the probe gave a context, not on mayOpen alone.
TEST_P(BadInput, GivesNullOrEmptyNeverCrashes) {
    auto const& c = GetParam();
    // FFmpeg's complaints about the file go to the handler, none to the terminal.
    fstest::LogCapture capture;
    testing::internal::CaptureStderr();
    // The check sits in a destructor so that it also runs on the early return below. It also ends
    // the capture, which GoogleTest requires before another can begin. Being declared after the
    // log capture, it is destroyed first, while that object still exists.
    struct StderrIsQuiet {
        ~StderrIsQuiet() { EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); }
    } quiet;
    ff::MovieCtx* m = ff::FFDecoder::probe(c.path.c_str(), nullptr);
    if (!c.mayOpen) {
        EXPECT_EQ(m, nullptr);
    }

    // Starts at a non-zero value so that the check for 0 below proves the failed call wrote to it.
    ff::Rational actual{5, 5};
    auto image = ff::getMovieImage(c.path.c_str(), {0.5, {0, 0}, 160, 0, 1, 0}, &actual);
    if (!m) {
        EXPECT_FALSE(image);
        EXPECT_EQ(actual.num, 0);
        return;
    }
    // Both kinds of request go to each opened stream whatever its type, so a decoder also gets
    // requests that do not suit it. A stream that refuses to open is skipped, not counted as a
    // failure.
    for (int i = 0; i < m->streamCount_; ++i) {
        ff::FFDecoder dec;
        if (!dec.open(m->streams_[i])) continue;
        for (ff::Rational t :
             {ff::Rational{0, 1}, ff::Rational{1, 1}, ff::Rational{3, 1}, ff::Rational{1000, 1}}) {
            auto f = dec.getVideoFrame({t, 1, 1, 0});
            if (f) {
                EXPECT_GT(f->width_, 0);
                // The size is that of one plane whose rows are linesize_ bytes long.
                EXPECT_EQ(f->nbytes_, f->linesize_ * f->height_);
            }
            auto a =
                dec.getAudioFrame({t, t + ff::Rational{1, 2}, ff::SampleFormat_S16, 44100, 2, 0});
            // A damaged file may give no audio frame, but one that does arrive has the full
            // length: half a second at 44100 Hz is 22050 samples.
            if (a) {
                EXPECT_EQ(a->samples_, 22050);
            }
        }
    }
}

// /dev/zero has no end, so reading it until end of file would hang. The concat: entry joins two
// movies that other tests open singly, so its null result comes from the form of the path and not
// from the files.
INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(BadCase{"missing", mediaPath("no_such_file.mp4"), false},
                                           BadCase{"empty", mediaPath("empty.mp4"), false},
                                           BadCase{"text", mediaPath("not_media.mp4"), false},
                                           BadCase{"directory", mediaPath(""), false},
                                           BadCase{"device", "/dev/zero", false},
                                           BadCase{"protocol",
                                                   "concat:" + mediaPath("h264_bframes.mp4") + "|" +
                                                       mediaPath("vp9.webm"),
                                                   false},
                                           BadCase{"empty path", "", false},
                                           BadCase{"truncated", mediaPath("truncated.mp4"), true},
                                           BadCase{"bit flips", mediaPath("bitflip.mp4"), true}),
                         [](auto const& info) {
                             std::string n = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "bit flips" becomes "bit_flips". The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The parameterized tests are registered as Files/BadInput, so this plain test can share the suite
// name without a clash of fixtures.
TEST(BadInput, NullArgumentsAndBadRequests) {
    EXPECT_EQ(ff::getMovieInfo(nullptr, nullptr), nullptr);
    EXPECT_FALSE(ff::getMovieImage(nullptr, {}, nullptr));

    // One decoder goes through all the refusals that follow, so the successful open and the last
    // request also show that a refusal leaves it usable.
    ff::FFDecoder dec;
    EXPECT_FALSE(dec.open(nullptr));
    EXPECT_FALSE(dec.isOpened());
    EXPECT_FALSE(dec.getVideoFrame({{1, 1}, 1, 1, 0}));
    EXPECT_FALSE(dec.getAudioFrame({{0, 1}, {1, 1}, ff::SampleFormat_S16, 44100, 2, 0}));
    ff::StreamCtx stray;  // not from a movie context
    // A default-constructed stream belongs to no movie, and open() has to report that by returning
    // false.
    EXPECT_FALSE(dec.open(&stray));

    ff::MovieCtx* m = ff::getMovieInfo(mediaPath("h264_bframes.mp4").c_str(), nullptr);
    ASSERT_TRUE(m);
    ASSERT_TRUE(dec.open(m->streams_[m->audioIndex_[0]]));
    // Audio requests the decoder refuses.
    ff::RequireAudioFrame const bad[] = {
        {{1, 1}, {1, 1}, ff::SampleFormat_S16, 44100, 2, 0},  // empty range
        {{2, 1}, {1, 1}, ff::SampleFormat_S16, 44100, 2, 0},  // reversed
        {{0, 0}, {1, 1}, ff::SampleFormat_S16, 44100, 2, 0},  // no start
        {{0, 1}, {1, 1}, ff::SampleFormat_None, 44100, 2, 0},
        {{0, 1}, {1, 1}, ff::SampleFormat(42), 44100, 2, 0},
        {{0, 1}, {1, 1}, ff::SampleFormat_S16, 0, 2, 0},
        {{0, 1}, {1, 1}, ff::SampleFormat_S16, 44100, 0, 0},
        {{0, 1}, {1, 1}, ff::SampleFormat_S16, 44100, 99, 0},
        {{0, 1}, {100000, 1}, ff::SampleFormat_S16, 44100, 2, 0},  // more than a request may hold
    };
    // Each entry must give an empty result. The start 0/0 has no value as a time, and the last
    // range asks for 100000 * 44100 = 4.41 billion samples, more than a 32-bit int can count.
    for (auto const& r : bad) EXPECT_FALSE(dec.getAudioFrame(r));
    // A video request on an audio decoder.
    EXPECT_FALSE(dec.getVideoFrame({{1, 1}, 1, 1, 0}));
    // Still works after all that.
    EXPECT_TRUE(dec.getAudioFrame({{0, 1}, {1, 10}, ff::SampleFormat_S16, 44100, 2, 0}));
}

}  // namespace
