// orxrender's subtitles end to end: cues burned into the picture on the same
// frames as ffmpeg's subtitles filter (libass) shows them, a long Chinese
// line wrapped inside the frame; the cues as a stream in MP4 and Matroska and
// as an .srt beside the movie, the same to the millisecond.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "child_process.h"
#include "orxt/otio_file.h"
#include "orxt/subtitle_file.h"
#include "orxt/subtitle_track.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxrender_test {
namespace {

using orxr_test::media;

// At 25 fps a frame lasts 40 ms: a cue [start, end) is on the frames that
// start inside it.
struct CueFrames {
    orxt::SubtitleCue cue;
    // The first frame starting at or after the cue's start: 500 / 40 = 12.5 gives 13.
    int first;
    // Inclusive, the last frame starting before the cue's end: 1300 / 40 = 32.5 gives 32. An end
    // right on a frame's start leaves that frame out, so 2480 / 40 = 62 gives 61.
    int last;
};
// The cues cover times on and off the frame grid, a line break in the text and a line too long for
// the picture.
const std::vector<CueFrames>& cues() {
    static const std::vector<CueFrames> list = {
        {{500, 1300, QStringLiteral("第一条字幕 First cue")}, 13, 32},
        {{1520, 2480, QStringLiteral("Second cue\n第二行")}, 38, 61},
        {{2810, 3960,
          QStringLiteral(
              "这是一条很长的中文字幕，它应该在画面里面自动换行，而不会超出画面的左右边界")},
         71,
         98},
    };
    return list;
}

std::vector<orxt::SubtitleCue> plainCues() {
    std::vector<orxt::SubtitleCue> list;
    for (const CueFrames& c : cues()) list.push_back(c.cue);
    return list;
}

// 4 s at 25 fps. The last cue ends at 3.96 s, so frame 99 is free of text and serves the check
// just after that cue.
constexpr int kFrames = 100;

class OrxrenderSubtitles : public testing::Test {
protected:
    // Writes the project and the cue file that the tests hand to orxrender. A failed ASSERT here
    // keeps gtest from running the test body.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        project_ = dir_.filePath("cut.otio").toStdString();
        const orxt::Project p =
            orxr_test::makeProject({{media("render_25.mp4"), 0, kFrames}}, false);
        ASSERT_TRUE(orxt::saveProject(p, QString::fromStdString(project_)).ok());
        srt_ = dir_.filePath("cues.srt").toStdString();
        ASSERT_TRUE(orxt::saveSrt(plainCues(), QString::fromStdString(srt_)).ok());
    }
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }

    QTemporaryDir dir_;
    std::string project_;
    std::string srt_;
};

// The luma samples of a frame that differ from the source's by more than
// compression or rounding would: the text's ink.
struct Ink {
    int pixels = 0;
    // Both ends are inclusive. The start values lie beyond any picture, so the first ink pixel
    // sets all four; without ink they stay as they are and mean nothing.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Compares position by position, so the source must have the same width and at least the same
// height.
Ink inkOf(const orxr_test::Samples& picture, const orxr_test::Samples& source) {
    Ink ink;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const size_t i = size_t(y) * picture.width + x;
            // Widened to int so that the difference can be negative. 40 apart still counts as
            // equal, 41 as ink.
            if (std::abs(int(picture.values[i]) - int(source.values[i])) <= 40) continue;
            ++ink.pixels;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// Compares frame n of the movie with frame n of render_25.mp4, which fits only a movie that shows
// this source from its start, frame by frame. A movie of a later range would be compared with the
// wrong pictures.
std::set<int> framesWithText(const std::string& movie) {
    const auto& written = orxr_test::sourceFrames(movie);
    const auto& source = orxr_test::sourceFrames(media("render_25.mp4"));
    EXPECT_EQ(written.size(), size_t(kFrames)) << movie;
    std::set<int> shown;
    // Stops at the shorter list, as the loop runs even when the count expected above was wrong.
    for (size_t n = 0; n < written.size() && n < source.size(); ++n) {
        if (inkOf(written[n], source[n]).pixels > 20) shown.insert(int(n));
    }
    return shown;
}

// Gives ffmpeg's exit code, or -1 when it does not start or takes longer than 120 s. With -y it
// overwrites an existing target instead of asking.
int runFfmpeg(const QStringList& args) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!ffmpeg.waitForFinished(120000)) return -1;
    return ffmpeg.exitCode();
}

// Checks libass against the frames worked out in cues() before orxrender against libass, so a
// failure shows which side moved.
TEST_F(OrxrenderSubtitles, BurnedCuesShowOnTheFramesLibassShowsThemOn) {
    const std::string ours = path("burned.mkv");
    // No --subtitles option is given: with a subtitle file alone, burning in is the default.
    Outcome run =
        runOrxrender({project_, "-o", ours, "--preset", "lossless", "--subtitle-file", srt_});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string theirs = path("libass.mkv");
    // FFV1 is lossless, so no compression difference is taken for ink.
    ASSERT_EQ(runFfmpeg({"-i", QString::fromStdString(media("render_25.mp4")), "-frames:v",
                         QString::number(kFrames), "-an", "-vf",
                         "subtitles=" + QString::fromStdString(srt_), "-c:v", "ffv1",
                         QString::fromStdString(theirs)}),
              0);

    std::set<int> expected;
    for (const CueFrames& c : cues()) {
        for (int n = c.first; n <= c.last; ++n) expected.insert(n);
    }
    const std::set<int> libass = framesWithText(theirs);
    const std::set<int> burned = framesWithText(ours);
    EXPECT_EQ(libass, expected) << "the reference itself";
    EXPECT_EQ(burned, libass);
    // Repeats the edges so that a failure names its cue: for the first, 13 and 32 show text, 12
    // and 33 do not.
    for (const CueFrames& c : cues()) {
        EXPECT_TRUE(burned.count(c.first) && burned.count(c.last)) << c.cue.text.toStdString();
        EXPECT_FALSE(burned.count(c.first - 1) || burned.count(c.last + 1))
            << c.cue.text.toStdString();
    }
}

TEST_F(OrxrenderSubtitles, ALongChineseLineWrapsInsideTheFrame) {
    const std::string ours = path("burned.mkv");
    Outcome run =
        runOrxrender({project_, "-o", ours, "--preset", "lossless", "--subtitle-file", srt_});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto& written = orxr_test::sourceFrames(ours);
    const auto& source = orxr_test::sourceFrames(media("render_25.mp4"));
    ASSERT_GT(written.size(), 80u);
    // Frame 80 starts at 3.2 s, inside the long third cue (frames 71 to 98).
    const Ink ink = inkOf(written[80], source[80]);
    ASSERT_GT(ink.pixels, 200);
    // The default style at 240 lines: 11 px text, two lines of it, centred low.
    EXPECT_GT(ink.left, 0);
    // Columns run from 0 to 319; ink in an outer one would mean text running off the side.
    EXPECT_LT(ink.right, 319);
    EXPECT_GT(ink.bottom - ink.top, 18) << "one line only";
    EXPECT_GT(ink.top, 120);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 160, 8);
}

// The cues read back from a movie's subtitle stream, through ffmpeg.
std::vector<orxt::SubtitleCue> streamCues(const std::string& movie, const QTemporaryDir& dir) {
    const QString out = dir.filePath("extracted.srt");
    // Movies of one test share this file name, so without the removal a failed extraction could
    // pass with the cues of the movie before.
    QFile::remove(out);
    EXPECT_EQ(runFfmpeg({"-i", QString::fromStdString(movie), "-map", "0:s:0", out}), 0);
    auto read = orxt::loadSubtitles(out);
    EXPECT_TRUE(read.ok()) << read.message().toStdString();
    // A failed read gives an empty list, which then differs from the expected cues too.
    return read.ok() ? read->cues : std::vector<orxt::SubtitleCue>{};
}

TEST_F(OrxrenderSubtitles, AStreamHoldsTheCuesInMp4AndMatroska) {
    for (const char* name : {"stream.mp4", "stream.mkv"}) {
        const std::string movie = path(name);
        const bool mkv = QString(name).endsWith(".mkv");
        Outcome run = runOrxrender({project_, "-o", movie, "--preset", mkv ? "lossless" : "h264",
                                    "--subtitles", "stream", "--subtitle-file", srt_});
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ(streamCues(movie, dir_), plainCues()) << name;
        // Only the lossless movie is compared by its pictures, as compression could add
        // differences of its own.
        if (mkv) {
            EXPECT_TRUE(framesWithText(movie).empty()) << name << ": nothing burned in";
        }
    }
}

TEST_F(OrxrenderSubtitles, AnSrtBesideTheMovieHoldsTheCuesOfTheRange) {
    const std::string movie = path("beside.mp4");
    // Frames 25 to 75: one second in, the first cue's end and the third's start.
    Outcome run = runOrxrender(
        {project_, "-o", movie, "--subtitles", "srt", "--subtitle-file", srt_, "--range", "25-75"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto read = orxt::loadSubtitles(dir_.filePath("beside.srt"));
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    // Times are clipped to the range, 1000 to 3000 ms, and count from its start: 500 to 1300
    // becomes 0 to 300, 1520 to 2480 becomes 520 to 1480, and 2810 to 3960 becomes 1810 to 2000.
    const std::vector<orxt::SubtitleCue> expected = {{0, 300, cues()[0].cue.text},
                                                     {520, 1480, cues()[1].cue.text},
                                                     {1810, 2000, cues()[2].cue.text}};
    EXPECT_EQ(read->cues, expected);

    // Written again only when asked to overwrite.
    Outcome again = runOrxrender(
        {project_, "-o", path("other.mp4"), "--subtitles", "srt", "--subtitle-file", srt_});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // With the movie gone and other.srt kept, the .srt alone can be the reason for the refusal.
    QFile::remove(QString::fromStdString(path("other.mp4")));
    Outcome refused = runOrxrender(
        {project_, "-o", path("other.mp4"), "--subtitles", "srt", "--subtitle-file", srt_});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("other.srt: the file exists"), std::string::npos) << refused.err;
}

TEST_F(OrxrenderSubtitles, UnreadLinesOfTheFileAreReported) {
    const std::string broken = path("broken.srt");
    QFile f(QString::fromStdString(broken));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The second cue's 61 seconds are out of range. Its time line is the file's sixth, after the
    // first cue's four lines, the blank one included, and the number 2.
    f.write(
        "1\r\n00:00:00,500 --> 00:00:01,300\r\nkept\r\n\r\n2\r\n00:00:61,000 --> "
        "00:00:62,000\r\nlost\r\n");
    // Closing flushes the text to the file before the child process reads it.
    f.close();
    Outcome run = runOrxrender(
        {project_, "-o", path("broken.mkv"), "--preset", "lossless", "--subtitle-file", broken});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("broken.srt: line 6 left out"), std::string::npos) << run.err;
    // The cue that was kept runs from 500 to 1300 ms, which is frames 13 to 32.
    EXPECT_EQ(framesWithText(path("broken.mkv")).size(), 20u);
}

TEST_F(OrxrenderSubtitles, WhatCannotBeWrittenIsRefusedBeforeAnyWork) {
    struct Case {
        // Appended after a valid --subtitle-file. The last case gives that option again, and the
        // later path is the one looked for.
        std::vector<std::string> args;
        // 2 for an option value that is not known, 1 for a request that cannot be carried out.
        int code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"-o", path("s.webm"), "--preset", "webm", "--subtitles", "stream"},
         1,
         "into .mp4 or .mkv files only"},
        {{"-o", path("s.mkv"), "--subtitles", "over"}, 2, "--subtitles takes burn, stream or srt"},
        {{"-o", path("s.mkv"), "--subtitle-file", path("none.srt")}, 1, "none.srt"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{project_, "--subtitle-file", srt_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = runOrxrender(args);
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Both targets are looked for after each run, whichever of them the case names.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path("s.webm"))));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path("s.mkv"))));
    }
}

}  // namespace
}  // namespace orxrender_test
