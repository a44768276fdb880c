// Audio ranges: exact sample counts, contiguity without seeks, seeking accuracy,
// silence outside the stream, the right stream of several.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "audio_source.h"
#include "ff/decoder.h"
#include "media_env.h"
#include "movie_cache.h"

namespace {

using fstest::mediaPath;

// Picks the n-th audio stream counted among the audio streams only, so n = 1 is the second one
// wherever it sits in the container. A movie that cannot be read, or one with too few audio
// streams, gives null, which open() refuses.
ff::StreamCtx const* audioStream(char const* name, int n = 0) {
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath(name).c_str(), nullptr);
    return m && m->audioCount_ > n ? m->streams_[m->audioIndex_[n]] : nullptr;
}

// Copies the samples out interleaved, samples_ times channels_ values. The frame must have been
// requested as SampleFormat_Float: the format is not checked, and the copy length assumes
// four-byte samples.
std::vector<float> floats(ff::AFrameCtx const& f) {
    std::vector<float> v(size_t(f.samples_) * f.channels_);
    std::memcpy(v.data(), f.data_, v.size() * sizeof(float));
    return v;
}

// Seconds are rounded to whole milliseconds and passed as a fraction over 1000, so 3.5 becomes
// 3500/1000 and -0.5 becomes -500/1000. Finer times are lost here; a test that needs them must
// build its request itself.
ff::RequireAudioFrame monoFloat(double from, double to, int rate = 48000) {
    return {{int64_t(std::llround(from * 1000)), 1000},
            {int64_t(std::llround(to * 1000)), 1000},
            ff::SampleFormat_Float,
            rate,
            1,
            0};
}

struct CountCase {
    char const* file;
    ff::Rational start, end;
    ff::SampleFormat format;
    int rate, channels;
    // Samples per channel, not the total over all channels.
    int want;
};

// GoogleTest finds this by argument-dependent lookup and shows it for a failing case; without it
// the struct would be printed as raw bytes.
void PrintTo(CountCase const& c, std::ostream* os) {
    *os << c.file << " " << c.start.toDouble() << "-" << c.end.toDouble() << " @" << c.rate << "x"
        << c.channels;
}

class AudioCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(AudioCount, IsExactlyTheRangeTimesTheRate) {
    auto const& c = GetParam();
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(audioStream(c.file)));
    auto f = dec.getAudioFrame({c.start, c.end, c.format, c.rate, c.channels, 0});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->samples_, c.want);
    EXPECT_EQ(f->channels_, c.channels);
    EXPECT_EQ(f->sampleRate_, c.rate);
    EXPECT_EQ(f->format_, c.format);
    // The buffer holds the samples and no padding: 1764 stereo S16 samples are 1764 * 2 * 2 = 7056
    // bytes.
    EXPECT_EQ(f->nbytes_, c.want * c.channels * ff::bytesPerSample(c.format));
}

// The wanted count is (end - start) * rate: 40 ms at 44100 is 1764, and a third of a second is
// 14700 although neither end is a finite decimal. Ranges that begin before zero or run past the
// end still count in full, so -200 to 100 ms at 96000 gives 28800.
INSTANTIATE_TEST_SUITE_P(
    Ranges, AudioCount,
    ::testing::Values(
        CountCase{
            "audio_aac.m4a", {1000, 1000}, {1040, 1000}, ff::SampleFormat_S16, 44100, 2, 1764},
        CountCase{"audio_aac.m4a", {1, 3}, {2, 3}, ff::SampleFormat_S16, 44100, 2, 14700},
        CountCase{"audio_aac.m4a", {0, 1}, {1, 1000}, ff::SampleFormat_Float, 48000, 1, 48},
        CountCase{"audio_aac.m4a",
                  {3900, 1000},
                  {4500, 1000},
                  ff::SampleFormat_S32,
                  22050,
                  6,
                  13230},  // past the end
        CountCase{"audio_mp3.mp3", {500, 1000}, {1700, 1000}, ff::SampleFormat_U8, 8000, 1, 9600},
        CountCase{
            "audio_mp3.mp3", {-200, 1000}, {100, 1000}, ff::SampleFormat_Double, 96000, 2, 28800},
        CountCase{"mpeg4.avi", {1, 1}, {2, 1}, ff::SampleFormat_S16, 44100, 2, 44100},
        CountCase{"vp9.webm", {2, 1}, {21, 10}, ff::SampleFormat_S16, 44100, 2, 4410}));

TEST(Audio, ContiguousRangesMatchOneReadAndNeverSeek) {
    // Two demuxers for the same movie, one moved into each source, so that reading the pieces does
    // not disturb the position of the whole read.
    auto fmtA = ff::takeDemuxer(audioStream("audio_aac.m4a")->movie_, nullptr);
    auto fmtB = ff::takeDemuxer(audioStream("audio_aac.m4a")->movie_, nullptr);
    int const index = audioStream("audio_aac.m4a")->index_;
    ff::AudioSource whole(std::move(fmtA), index, nullptr), pieces(std::move(fmtB), index, nullptr);
    auto one = whole.range({{500, 1000}, {2500, 1000}, ff::SampleFormat_S16, 44100, 2, 0});
    ASSERT_TRUE(one);
    std::vector<uint8_t> joined;
    // Fifty pieces of 40 ms, 1764 samples apiece, add up to the 88200 samples of the single read.
    // One sample lost or repeated at a boundary would shift the bytes after it and fail the
    // comparison.
    for (int ms = 500; ms < 2500; ms += 40) {
        auto f = pieces.range({{ms, 1000}, {ms + 40, 1000}, ff::SampleFormat_S16, 44100, 2, 0});
        ASSERT_TRUE(f);
        joined.insert(joined.end(), f->data_, f->data_ + f->nbytes_);
    }
    // One seek is allowed for the whole run; seeking for every piece would count fifty.
    EXPECT_EQ(pieces.stats().seeks, 1);
    // Sizes must agree before memcmp, which reads joined.size() bytes from both buffers.
    ASSERT_EQ(joined.size(), size_t(one->nbytes_));
    EXPECT_EQ(std::memcmp(joined.data(), one->data_, joined.size()), 0);
}

struct SeekCase {
    char const* file;
    int slack;  // samples the container's timestamps cannot resolve (Matroska: 1 ms)
};

void PrintTo(SeekCase const& c, std::ostream* os) { *os << c.file; }

class AudioSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(AudioSeek, RandomRangesMatchTheSequentialDecode) {
    ff::FFDecoder seq, rnd;
    int const slack = GetParam().slack;
    ASSERT_TRUE(seq.open(audioStream(GetParam().file)));
    ASSERT_TRUE(rnd.open(audioStream(GetParam().file)));
    // The reference covers 0 to 3 s. The latest random range ends at 2799 + 199 = 2998 ms, so it
    // lies inside.
    auto all = seq.getAudioFrame(monoFloat(0, 3));
    ASSERT_TRUE(all);
    auto const ref = floats(*all);
    // A fixed seed gives the same ranges on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int i = 0; i < 8; ++i) {
        int const from = int(rng() % 2800), len = 20 + int(rng() % 180);  // milliseconds
        auto f = rnd.getAudioFrame(monoFloat(from / 1000.0, (from + len) / 1000.0));
        ASSERT_TRUE(f);
        auto got = floats(*f);
        double best = 1e9;
        // Tries the offsets within the slack and keeps the one whose largest sample error is
        // smallest. At 48000 Hz a millisecond is 48 samples, so a slack of 48 allows 1 ms either
        // way, and a slack of 0 compares at the exact position only.
        for (int shift = -slack; shift <= slack; ++shift) {
            size_t const at = size_t(from * 48 + shift + slack) - size_t(slack);
            double worst = 0;
            for (size_t k = 0; k < got.size() && at + k < ref.size(); ++k)
                worst = std::max(worst, double(std::fabs(got[k] - ref[at + k])));
            best = std::min(best, worst);
        }
        EXPECT_LT(best, 0.01) << "range at " << from << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Media, AudioSeek,
                         ::testing::Values(SeekCase{"audio_aac.m4a", 0},
                                           SeekCase{"audio_mp3.mp3", 0},
                                           SeekCase{"two_audio.mkv", 48}));

// Sign changes per second of a mono signal: twice its frequency for a sine.
int crossings(std::vector<float> const& v) {
    int n = 0;
    // Zero counts as non-negative, so silence has no crossings; an empty or one-sample vector
    // gives 0.
    for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n;
}

TEST(Audio, EachStreamOfSeveralIsItsOwn) {
    ff::FFDecoder first, second;
    ASSERT_TRUE(first.open(audioStream("two_audio.mkv", 0)));
    ASSERT_TRUE(second.open(audioStream("two_audio.mkv", 1)));
    auto a = first.getAudioFrame(monoFloat(1, 2));
    auto b = second.getAudioFrame(monoFloat(1, 2));
    ASSERT_TRUE(a && b);
    // A sine crosses zero twice per period, so over one second 880 crossings mean 440 Hz and 1760
    // mean 880 Hz. Mixing up the streams would miss by far more than the tolerance of 10.
    EXPECT_NEAR(crossings(floats(*a)), 880, 10);
    EXPECT_NEAR(crossings(floats(*b)), 1760, 10);
}

TEST(Audio, SilenceOutsideTheStream) {
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(audioStream("audio_aac.m4a")));
    // Ranges wholly before the start or after the end still give a frame, filled with exact zeros
    // rather than a null result.
    for (auto range : {monoFloat(-1, -0.5), monoFloat(10, 10.5)}) {
        auto f = dec.getAudioFrame(range);
        ASSERT_TRUE(f);
        for (float s : floats(*f)) ASSERT_EQ(s, 0.0f);
    }
    // Across the end: the tone, then silence.
    auto f = dec.getAudioFrame(monoFloat(3.5, 4.5));
    ASSERT_TRUE(f);
    auto v = floats(*f);
    // The first 12000 samples are 3.5 to 3.75 s, where the tone must still sound.
    EXPECT_GT(crossings({v.begin(), v.begin() + 12000}), 50);
    // Sample 36000 is 0.75 s into the range, at 4.25 s. The half second between the two checks is
    // left open, so the exact end of the tone is not pinned down.
    for (size_t k = 36000; k < v.size(); ++k) ASSERT_EQ(v[k], 0.0f) << k;
}

}  // namespace
