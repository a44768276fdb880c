// Each preset writes a movie that ffprobe reads with the preset's codecs, in
// the container the file name asks for; wrong names and pairings are refused.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "encode/presets.h"
#include "ffref/stream.h"
#include "presets.h"
#include "run_program.h"
#include "test_media.h"

namespace {

using namespace encode_test;
using namespace orxa::encode;

// Writes a short clip with each delivery preset and container pairing, then has ffprobe name the
// codecs and format and decodes the file to count pictures and samples. A second table holds
// pairings that must be refused, with the same code from MovieWriter::open and from checkPreset.
// The last tests look at the preset list itself and at resolveEncoders when FFmpeg lacks an
// encoder. ffprobe has to be on the path, since its printed text is compared exactly.
struct PresetCase {
    char const* preset;
    char const* file;
    char const* container;  // as ffprobe names the format
    char const* streams;    // "codec|type" lines as ffprobe prints them
    // How many samples more than were given a decode may yield: AAC ends on a whole
    // frame of 1024, and in Matroska it also keeps the encoder's priming frame.
    int sampleSlack;
    bool statesSoundLength;  // the container says the sound's exact length (MP4's edit list)
};

char const kMp4[] = "mov,mp4,m4a,3gp,3g2,mj2";
char const kMkv[] = "matroska,webm";

class PresetFile : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetFile, FfprobeReadsTheNamedCodecs) {
    PresetCase const p = GetParam();
    TempDir dir;
    Clip clip;
    clip.spec = clipSpec(dir.file(p.file), p.preset, AV_PIX_FMT_YUV420P, {25, 1}, 96, 64);
    clip.frames = 30;
    // 57600 samples, the same 1.2 seconds as the 30 pictures.
    clip.samples = 48000 * 30 / 25;
    Status const s = writeClip(clip);
    ASSERT_TRUE(s.ok()) << s.message;
    // p=0 and nk=1 drop the section name and the keys, leaving bare lines such as "h264|video",
    // one for each stream.
    ProgramResult const streams =
        runProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,codec_type",
                    "-of", "compact=p=0:nk=1", clip.spec.path});
    ASSERT_EQ(streams.exitCode, 0);
    EXPECT_EQ(streams.output, p.streams);
    ProgramResult const format =
        runProgram({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                    "compact=p=0:nk=1", clip.spec.path});
    EXPECT_EQ(format.output, std::string(p.container) + "\n");

    // Every picture and every sample is in the file.
    ffref::Stream video(clip.spec.path, AVMEDIA_TYPE_VIDEO);
    int64_t pictures = 0;
    // The comma operator counts the picture and then returns true, which keeps the decoding going.
    video.decodeAll([&](AVFrame*, ff::Rational) { return ++pictures, true; });
    EXPECT_EQ(pictures, clip.frames);
    ffref::Stream audio(clip.spec.path, AVMEDIA_TYPE_AUDIO);
    int64_t samples = 0;
    audio.decodeAll([&](AVFrame* f, ff::Rational) { return samples += f->nb_samples, true; });
    EXPECT_GE(samples, clip.samples);
    // 57600 samples are 56.25 AAC frames, so 57 are written and decode to 58368, 768 too many and
    // within the 1023 allowed. A priming frame of 1024 in Matroska brings the excess to 1792,
    // under 2047. FLAC and Opus get no slack.
    EXPECT_LE(samples, clip.samples + p.sampleSlack);
    if (p.statesSoundLength) {
        AVStream const* st = audio.stream();
        // The duration is in the stream's own time base; turned into samples it must be exactly
        // the number given, even where the decode yields more.
        EXPECT_EQ(av_rescale_q(st->duration, st->time_base, AVRational{1, 48000}), clip.samples);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetFile,
    testing::Values(PresetCase{"h264", "out.mp4", kMp4, "h264|video\naac|audio\n", 1023, true},
                    PresetCase{"h264-fast", "out.mp4", kMp4, "h264|video\naac|audio\n", 1023, true},
                    PresetCase{"h264", "out.mkv", kMkv, "h264|video\naac|audio\n", 2047, false},
                    PresetCase{"lossless", "out.mkv", kMkv, "h264|video\nflac|audio\n", 0, false},
                    PresetCase{"webm", "out.webm", kMkv, "vp9|video\nopus|audio\n", 0, false}),
    [](testing::TestParamInfo<PresetCase> const& info) {
        // The file name is included because h264 is tested in two containers and gtest needs
        // unique names.
        return testName(std::string(info.param.preset) + "_" + info.param.file);
    });

TEST(Mp4File, HasItsIndexBeforeThePictures) {
    TempDir dir;
    Clip clip;
    clip.spec = clipSpec(dir.file("out.mp4"), "h264-fast", AV_PIX_FMT_YUV420P, {25, 1});
    clip.frames = 10;
    ASSERT_TRUE(writeClip(clip).ok());
    std::ifstream in(clip.spec.path, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // MP4 box names are stored as plain four-letter codes, so a byte search finds them. With moov
    // first, a player can start before it has the whole file.
    size_t const moov = bytes.find("moov"), mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
}

struct Refusal {
    char const* preset;
    char const* file;
    StatusCode code;
};

class RefusedSpec : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedSpec, OpenFailsWithTheReasonAndLeavesNoFile) {
    Refusal const r = GetParam();
    TempDir dir;
    MovieWriter writer;
    Status const s = writer.open(clipSpec(dir.file(r.file), r.preset, AV_PIX_FMT_YUV420P, {25, 1}));
    EXPECT_EQ(s.code, r.code) << s.message;
    EXPECT_FALSE(s.message.empty());
    // The check made without a writer must agree with open, so a caller can ask before starting an
    // export.
    EXPECT_EQ(checkPreset(r.preset, dir.file(r.file)).code, r.code);
    EXPECT_TRUE(listFolder(dir.path()).empty());
    // The writer stays failed with the same reason.
    ff::FramePtr picture = makePicture(AV_PIX_FMT_YUV420P, 64, 48, 0);
    // Writing after a failed open must return that failure again, even with a valid picture.
    EXPECT_EQ(writer.writeVideo(picture.get(), 0).code, r.code);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedSpec,
    testing::Values(Refusal{"h265", "out.mp4", StatusCode::UnknownPreset},
                    Refusal{"", "out.mp4", StatusCode::UnknownPreset},
                    Refusal{"h264", "out.avi", StatusCode::UnsupportedContainer},
                    Refusal{"h264", "out", StatusCode::UnsupportedContainer},
                    Refusal{"h264", "out.webm", StatusCode::UnsupportedContainer},
                    Refusal{"lossless", "out.mp4", StatusCode::UnsupportedContainer}));

TEST(Presets, AreTheNamedOnes) {
    // Compared as a vector, so the order counts too: a new preset has to be added here at its
    // place in the list.
    EXPECT_EQ(presetNames(), (std::vector<std::string>{"h264", "h264-fast", "lossless", "webm",
                                                       "proxy-mjpeg", "proxy-h264"}));
    EXPECT_STREQ(kDefaultPreset, "h264");
}

TEST(Presets, AMissingEncoderIsNamed) {
    // Built by hand, not looked up by name, so that the only thing wrong with it is a video
    // encoder FFmpeg does not have.
    PresetDef const absent{
        "absent", "libnonexistent264", {}, PictureChoice::Delivery, "aac", 192000, false};
    Encoders encoders;
    Status const s = resolveEncoders(absent, containerFor("x.mp4"), AV_SAMPLE_FMT_S16, &encoders);
    EXPECT_EQ(s.code, StatusCode::EncoderMissing);
    // The message has to carry the encoder's name, not just the preset's.
    EXPECT_NE(s.message.find("libnonexistent264"), std::string::npos) << s.message;
}

}  // namespace
