// Pictures reach the encoder in its own format: those already in it go on as
// they are, others are converted once, on the way in.

#include <gtest/gtest.h>

#include "ffref/stream.h"
#include "test_media.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using namespace encode_test;
using namespace orxa::encode;

// One row of the table below: what goes in, how it is written, and what must come out.
struct Conversion {
    AVPixelFormat given;
    char const* preset;
    char const* file;
    AVPixelFormat decoded;  // what the file decodes to
    bool converted;
};

class PictureFormat : public testing::TestWithParam<Conversion> {};

// Writes a 12-picture clip without sound, then checks the writer's conversion count and decodes
// the file to see which pixel format was really stored.
TEST_P(PictureFormat, IsConvertedOnlyWhereThePresetNeedsAnother) {
    Conversion const p = GetParam();
    TempDir dir;
    Clip clip;
    clip.spec = clipSpec(dir.file(p.file), p.preset, p.given, {25, 1}, 64, 48, AV_SAMPLE_FMT_NONE);
    clip.frames = 12;
    MovieWriter writer;
    Status const s = writeClip(clip, &writer);
    ASSERT_TRUE(s.ok()) << s.message;
    // All or nothing: a row expects 12 conversions or 0, so a writer that converted only some of
    // the pictures fails either way.
    EXPECT_EQ(writer.convertedPictures(), p.converted ? clip.frames : 0);
    ffref::Stream video(clip.spec.path, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video.ok());
    int64_t n = 0;
    video.decodeAll([&](AVFrame* frame, ff::Rational) {
        // Comparing names instead of enum values makes a failure print readable formats.
        EXPECT_STREQ(av_get_pix_fmt_name(AVPixelFormat(frame->format)),
                     av_get_pix_fmt_name(p.decoded));
        return ++n, true;
    });
    // Without this count, a file that decodes to no pictures would pass, as the format check above
    // would never run.
    EXPECT_EQ(n, clip.frames);
}

// The format decoded can differ from the one given without a conversion: NV12 is 4:2:0 with its
// chroma interleaved, and the decoder hands the same samples back as planar YUV420P. YUVJ420P is
// the full-range variant and has to come back as such.
INSTANTIATE_TEST_SUITE_P(
    Formats, PictureFormat,
    testing::Values(
        // Delivery presets write 8-bit 4:2:0, which every player takes.
        Conversion{AV_PIX_FMT_YUV420P, "h264-fast", "out.mp4", AV_PIX_FMT_YUV420P, false},
        Conversion{AV_PIX_FMT_YUVJ420P, "h264-fast", "out.mp4", AV_PIX_FMT_YUVJ420P, false},
        Conversion{AV_PIX_FMT_NV12, "h264-fast", "out.mp4", AV_PIX_FMT_YUV420P, false},
        Conversion{AV_PIX_FMT_YUV422P, "h264-fast", "out.mp4", AV_PIX_FMT_YUV420P, true},
        Conversion{AV_PIX_FMT_YUV420P10LE, "h264", "out.mp4", AV_PIX_FMT_YUV420P, true},
        Conversion{AV_PIX_FMT_RGBA, "h264-fast", "out.mp4", AV_PIX_FMT_YUV420P, true},
        Conversion{AV_PIX_FMT_YUV422P, "webm", "out.webm", AV_PIX_FMT_YUV420P, true},
        // The lossless preset keeps the source's chroma and depth.
        Conversion{AV_PIX_FMT_YUV422P10LE, "lossless", "out.mkv", AV_PIX_FMT_YUV422P10LE, false},
        Conversion{AV_PIX_FMT_NV12, "lossless", "out.mkv", AV_PIX_FMT_YUV420P, false}),
    [](testing::TestParamInfo<Conversion> const& info) {
        // Test names must be unique within the suite, so a new row has to differ from the others
        // in format, preset or file; NV12 appears twice, told apart by its preset.
        return testName(std::string(av_get_pix_fmt_name(info.param.given)) + "_" +
                        info.param.preset + "_" + info.param.file);
    });

// Pictures of another size than the movie's are scaled to it.
TEST(PictureSize, OtherThanTheMoviesIsScaledToIt) {
    TempDir dir;
    OutputSpec const spec = clipSpec(dir.file("out.mp4"), "h264-fast", AV_PIX_FMT_YUV420P, {25, 1},
                                     64, 48, AV_SAMPLE_FMT_NONE);
    MovieWriter writer;
    ASSERT_TRUE(writer.open(spec).ok());
    // Twice the movie's 64x48 each way but in the same pixel format, so size alone is the reason
    // to convert.
    ff::FramePtr big = makePicture(AV_PIX_FMT_YUV420P, 128, 96, 0);
    ASSERT_TRUE(writer.writeVideo(big.get(), 0).ok());
    // The file is finished before it is opened for reading below.
    ASSERT_TRUE(writer.finish().ok());
    // Scaling counts as a conversion even though the pixel format stays the same.
    EXPECT_EQ(writer.convertedPictures(), 1);
    ffref::Stream video(spec.path, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video.ok());
    EXPECT_EQ(video.codec()->width, 64);
    EXPECT_EQ(video.codec()->height, 48);
}

}  // namespace
