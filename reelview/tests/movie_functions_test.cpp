// Movie information, thumbnails and the switches, against what libavformat
// and an in-order FFmpeg decode report.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "ffref/probe.h"
#include "reelview/movie_info.h"
#include "support/host_capture.h"
#include "support/reference_frames.h"
#include "support/test_env.h"

namespace {

class MovieInfoTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MovieInfoTest, MatchesLibavformat) {
    const QString path = rvtest::media(GetParam());
    const ffref::Probe probed = ffref::probe(path.toStdString());
    // Stops here when the reference cannot read the file, as its fields would then be no measure
    // for the item under test.
    ASSERT_TRUE(probed.ok);
    const orxa::MovieInfo info = orxa::getMovieInfo(path);
    // Whole milliseconds, with the rest cut off: 1999 microseconds count as 1.
    EXPECT_EQ(info.durationMs, int(probed.durationUs / 1000));
    EXPECT_EQ(info.width, probed.width);
    EXPECT_EQ(info.height, probed.height);
    // The division is made for files with a video stream alone; the others must report a rate of
    // exactly zero.
    if (probed.videoStreams > 0)
        EXPECT_NEAR(info.fps, double(probed.fpsNum) / probed.fpsDen, 1e-6);
    else
        EXPECT_EQ(info.fps, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Files, MovieInfoTest,
                         ::testing::Values("h264_bframes.mp4", "vp9.webm", "mpeg4.avi",
                                           "two_audio.mkv", "audio_aac.m4a", "audio_mp3.mp3",
                                           "odd_318x242.mp4"));

class UnreadablePathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnreadablePathTest, GivesZerosAndNullImages) {
    const QString path = rvtest::media(GetParam());
    const orxa::MovieInfo info = orxa::getMovieInfo(path);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    EXPECT_EQ(info.durationMs, 0);
    EXPECT_EQ(info.fps, 0.0);
    // Starts at a value that is neither 0 nor -1, so the check below proves that the failed call
    // wrote to it.
    int timeMs = 1234;
    EXPECT_TRUE(orxa::getMovieImage(path, timeMs, 0.5, 0, 0).isNull());
    EXPECT_EQ(timeMs, -1);
    // The overload that takes a fixed time has no way to report one, so the null image is its
    // whole failure signal.
    EXPECT_TRUE(orxa::getMovieImage(path, 1000, 0, 0).isNull());
}

INSTANTIATE_TEST_SUITE_P(Paths, UnreadablePathTest,
                         ::testing::Values("not_media.mp4", "empty.mp4", "missing.mp4", ""));

// MovieInfoTest reads this file successfully, so the null image comes from the lack of a picture
// and not from a file that fails to open.
TEST(MovieImageAudioTest, AudioOnlyMovieHasNoPicture) {
    int timeMs = 0;
    EXPECT_TRUE(orxa::getMovieImage(rvtest::media("audio_aac.m4a"), timeMs, 0.5, 0, 0).isNull());
    EXPECT_EQ(timeMs, -1);
}

class MovieImageTest : public ::testing::Test {
protected:
    // The whole movie is decoded once and shared by the suite's tests, which must leave the frames
    // unchanged.
    static void SetUpTestSuite() {
        refs_ = new rvtest::ReferenceFrames(rvtest::decodeAll(rvtest::media("h264_bframes.mp4")));
    }
    static void TearDownTestSuite() { delete refs_; }
    static rvtest::ReferenceFrames* refs_;
};
rvtest::ReferenceFrames* MovieImageTest::refs_ = nullptr;

TEST_F(MovieImageTest, FrameNearAPositionCarriesItsTime) {
    int timeMs = 0;
    // The 0.5 is a fraction of the duration, and timeMs is purely a result here. The two zeros set
    // no size limit, so the picture keeps its 320x240.
    const QImage image = orxa::getMovieImage(rvtest::media("h264_bframes.mp4"), timeMs, 0.5, 0, 0);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    const int index = rvtest::closestFrame(image, refs_->images);
    // closestFrame picks the best match even when none is good, so the difference must be small as
    // well before its index can vouch for the time.
    EXPECT_LT(rvtest::meanDiff(image, refs_->images[index]), 3.0);
    // The time is the frame's start, truncated to milliseconds.
    EXPECT_EQ(timeMs, int(refs_->startMs[index] + 1e-9));
    // Anything from 2402 to 2602 passes; the exact check is the one against the reference frame
    // above.
    EXPECT_NEAR(timeMs, 2502, 100) << "the middle of the movie";
}

TEST_F(MovieImageTest, FrameAtATimeIsTheOneShownThen) {
    // 1000 and 1001 are one millisecond apart, to catch a time that slips to the neighbouring
    // frame; the reference's own indexAt says which frame is due.
    for (int ms : {0, 1000, 1001, 4000}) {
        const QImage image = orxa::getMovieImage(rvtest::media("h264_bframes.mp4"), ms, 0, 0);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(rvtest::closestFrame(image, refs_->images), refs_->indexAt(ms)) << ms;
    }
}

TEST_F(MovieImageTest, SizeLimitsAreHandedToTheDecoder) {
    // Only the width is limited; the height follows the proportions, 240 * 160 / 320 = 120.
    const QImage image = orxa::getMovieImage(rvtest::media("h264_bframes.mp4"), 1000, 160, 0);
    EXPECT_EQ(image.size(), QSize(160, 120));
}

TEST_F(MovieImageTest, ImageOutlivesTheDecodersBuffers) {
    QImage image = orxa::getMovieImage(rvtest::media("h264_bframes.mp4"), 1001, 0, 0);
    ASSERT_FALSE(image.isNull());
    // Must stay between the request and the comparison: the image has to hold its pixels without
    // help from the decoder's memory.
    orxa::memCollection(0);
    // AddressSanitizer would report a read of released memory here.
    EXPECT_LT(rvtest::meanDiff(image, refs_->images[30]), 3.0);
}

TEST(SwitchesTest, LeaveTheirTraceScopes) {
    // Created before the first switch, so that it captures each of their traces.
    rvtest::HostCapture host;
    orxa::setHWDecoderEnable(true);
    orxa::setHWDefaultDecoder("any");
    orxa::setGlobalMemoryMode_preview();
    orxa::setGlobalMemoryMode_outmv();
    orxa::clearMVFaceInfoCache();
    orxa::clearGlobalFFDecoders();
    EXPECT_FALSE(orxa::deleteMVFaceInfoCache("x"));
    // A path that cannot be opened still leaves its trace, so no decoding is needed here.
    orxa::getMovieImage(rvtest::media("missing.mp4"), 0, 0, 0);
    // The clear and delete calls above are absent because they leave no trace. The numbers are the
    // line values the traces carry, so a change to those values must be repeated here.
    const std::vector<std::pair<std::string, int>> expected = {{"setHWDecoderEnable", 26},
                                                               {"setHWDefaultDecoder", 34},
                                                               {"setGlobalMemoryMode_preview", 40},
                                                               {"setGlobalMemoryMode_outmv", 46},
                                                               {"getMovieImage", 81}};
    const auto traces = host.traces();
    // Five scopes give ten traces. Scope i enters at 2 * i and leaves at 2 * i + 1, which holds
    // because no scope runs inside another.
    ASSERT_EQ(traces.size(), 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(traces[2 * i].enter);
        EXPECT_EQ(traces[2 * i].name, expected[i].first);
        EXPECT_EQ(traces[2 * i].line, expected[i].second);
        EXPECT_FALSE(traces[2 * i + 1].enter);
    }
}

// FFmpeg's own lines, from any component of it, go to the host's log.
TEST(FfmpegLogTest, LinesGoToTheHostLogByTheirSeverity) {
    rvtest::HostCapture host;
    av_log(nullptr, AV_LOG_WARNING, "mmco: unref short failure\n");
    av_log(nullptr, AV_LOG_ERROR, "decode_slice_header error\n");
    av_log(nullptr, AV_LOG_INFO, "stream details\n");
    const auto logs = host.logs();
    // Has to stop the test on a mismatch, since the loop below indexes arrays of three by the
    // number of logs.
    ASSERT_EQ(logs.size(), 3u);
    // Warnings and errors share level 2, and information goes to 5.
    const int levels[] = {2, 2, 5};
    // The line's own newline is removed, the prefix added and the whole quoted, with a new newline
    // after the closing quote.
    const char* texts[] = {"\"ffmpeg: mmco: unref short failure\"\n",
                           "\"ffmpeg: decode_slice_header error\"\n",
                           "\"ffmpeg: stream details\"\n"};
    for (size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].level, levels[i]);
        EXPECT_EQ(logs[i].text, texts[i]);
    }
}

// A file's probe notes come again from every reader that opens it: the
// repeats are details, not warnings.
TEST(FfmpegLogTest, AProbeNoteRepeatedForTheSameFileIsADetail) {
    rvtest::HostCapture host;
    const char* note =
        "Could not find codec parameters for stream 1 (Audio: none (ww / 0x7777)): unknown codec\n";
    av_log(nullptr, AV_LOG_WARNING, "%s", note);
    av_log(nullptr, AV_LOG_WARNING, "%s", note);
    av_log(nullptr, AV_LOG_WARNING, "mmco: unref short failure\n");
    av_log(nullptr, AV_LOG_WARNING, "mmco: unref short failure\n");
    const auto logs = host.logs();
    ASSERT_EQ(logs.size(), 4u);
    // The second probe note drops from 2 to 5, while the repeated mmco warning stays at 2:
    // repetition alone does not demote a line.
    const int levels[] = {2, 5, 2, 2};
    for (size_t i = 0; i < logs.size(); ++i) EXPECT_EQ(logs[i].level, levels[i]) << i;
}

}  // namespace
