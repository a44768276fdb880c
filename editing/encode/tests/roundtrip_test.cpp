// Pictures and sound written with the lossless preset decode back to exactly
// what was given: every picture bit for bit in its own pixel format, every
// frame at its place, every sample.

#include <gtest/gtest.h>

#include "ffref/stream.h"
#include "test_media.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using namespace encode_test;
using namespace orxa::encode;

struct RoundTrip {
    AVPixelFormat pictures;
    AVRational rate;
    AVSampleFormat sound;
};

std::string describe(testing::TestParamInfo<RoundTrip> const& info) {
    return testName(std::string(av_get_pix_fmt_name(info.param.pictures)) + "_" +
                    std::to_string(info.param.rate.num) + "_" +
                    std::to_string(info.param.rate.den) + "_" +
                    av_get_sample_fmt_name(info.param.sound));
}

class LosslessRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(LosslessRoundTrip, DecodesToTheSamePicturesTimesAndSamples) {
    RoundTrip const p = GetParam();
    TempDir dir;
    int64_t const frames = 40;  // more than one GOP's worth of reordering
    Clip clip;
    clip.spec = clipSpec(dir.file("out.mkv"), "lossless", p.pictures, p.rate, 64, 48, p.sound);
    clip.frames = frames;
    // Sound a little longer than the pictures, ending inside an encoder frame.
    clip.samples = av_rescale_q(frames, av_inv_q(p.rate), AVRational{1, 48000}) + 777;
    MovieWriter writer;
    Status const s = writeClip(clip, &writer);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(writer.convertedPictures(), 0) << "a picture in the encoder's format was converted";

    ffref::Stream video(clip.spec.path, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video.ok());
    int64_t n = 0;
    video.decodeAll([&](AVFrame* frame, ff::Rational start) {
        EXPECT_EQ(frame->format, p.pictures) << "frame " << n;
        ff::FramePtr expected = makePicture(p.pictures, 64, 48, n);
        EXPECT_TRUE(pictureBytes(frame) == pictureBytes(expected.get())) << "frame " << n;
        // Matroska keeps milliseconds: the start is the frame's own rounded to one.
        double const exact = double(n) * p.rate.den / p.rate.num;
        EXPECT_NEAR(start.toDouble(), exact, 0.0005 + 1e-9) << "frame " << n;
        EXPECT_EQ(llround(start.toDouble() * p.rate.num / p.rate.den), n);
        ++n;
        return true;
    });
    EXPECT_EQ(n, frames);

    ffref::Stream audio(clip.spec.path, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio.ok());
    std::vector<uint8_t> decoded;
    audio.decodeAll([&](AVFrame* frame, ff::Rational) {
        std::vector<uint8_t> const bytes = soundBytes(frame);
        decoded.insert(decoded.end(), bytes.begin(), bytes.end());
        return true;
    });
    ff::FramePtr given = makeSound(p.sound, 2, 48000, 0, int(clip.samples));
    std::vector<uint8_t> const expected = soundBytes(given.get());
    size_t const perSample = size_t(av_get_bytes_per_sample(p.sound)) * 2;
    EXPECT_EQ(decoded.size() / perSample, size_t(clip.samples)) << "samples decoded";
    EXPECT_TRUE(decoded == expected) << "the sound differs";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessRoundTrip,
    testing::Values(RoundTrip{AV_PIX_FMT_YUV420P, {25, 1}, AV_SAMPLE_FMT_S16},
                    RoundTrip{AV_PIX_FMT_YUV420P, {30000, 1001}, AV_SAMPLE_FMT_S16P},
                    RoundTrip{AV_PIX_FMT_YUV422P, {25, 1}, AV_SAMPLE_FMT_FLTP},
                    RoundTrip{AV_PIX_FMT_YUV444P, {30000, 1001}, AV_SAMPLE_FMT_FLT},
                    RoundTrip{AV_PIX_FMT_YUV420P10LE, {30000, 1001}, AV_SAMPLE_FMT_S32}),
    describe);

// In MP4 the times are exact fractions: frame n starts at n / rate, to the tick.
class Mp4Times : public testing::TestWithParam<AVRational> {};

TEST_P(Mp4Times, EveryFrameStartsAtItsNumberOverTheRate) {
    AVRational const rate = GetParam();
    TempDir dir;
    Clip clip;
    clip.spec = clipSpec(dir.file("out.mp4"), "h264-fast", AV_PIX_FMT_YUV420P, rate);
    clip.frames = 50;
    clip.samples = av_rescale_q(clip.frames, av_inv_q(rate), AVRational{1, 48000});
    Status const s = writeClip(clip);
    ASSERT_TRUE(s.ok()) << s.message;
    ffref::Stream video(clip.spec.path, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video.ok());
    int64_t n = 0;
    video.decodeAll([&](AVFrame*, ff::Rational start) {
        ff::Rational const expected = ff::Rational{n * rate.den, rate.num} + ff::Rational{0, 1};
        EXPECT_EQ(start.num, expected.num) << "frame " << n;
        EXPECT_EQ(start.den, expected.den) << "frame " << n;
        ++n;
        return true;
    });
    EXPECT_EQ(n, clip.frames);
    // The movie lasts its pictures: the last one one frame long.
    AVStream const* st = video.stream();
    EXPECT_EQ(av_rescale_q(st->duration, st->time_base, av_inv_q(rate)), clip.frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, Mp4Times,
                         testing::Values(AVRational{25, 1}, AVRational{30000, 1001}),
                         [](testing::TestParamInfo<AVRational> const& info) {
                             return std::to_string(info.param.num) + "_" +
                                    std::to_string(info.param.den);
                         });

}  // namespace
