// orxrender end to end: a lossless export of cuts from three sources decodes
// to exactly the project's frames with its sound to the sample; the smart
// cut, with the project's sound, where the project allows it and a full encode
// where not; a cancel by signal leaves no file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "child_process.h"
#include "ffref/stream.h"
#include "orxt/otio_file.h"
#include "render/source_time.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxrender_test {
namespace {

using orxr_test::Cut;
using orxr_test::media;

// Each test builds a project from a list of cuts, saves it into its own temporary folder and runs
// orxrender on it as a child process through runOrxrender. Where the export should succeed, the
// exit code is asserted before the output is decoded and compared; the tests that break or cancel
// a run check stderr and the files left behind instead. Starts and lengths of cuts count frames at
// 25 fps, so one frame goes with 48000 / 25 = 1920 sound samples, a number that the checks on
// sound length rely on.
struct SourceOf {
    std::string path;
    orxt::Rate rate;
};

// Returns the path in the form the command line needs. A failed save is recorded with EXPECT,
// since gtest's ASSERT macros need a function returning void, so the caller goes on with a path
// that may name no file.
std::string saveTo(const QTemporaryDir& dir, const orxt::Project& project, const char* name) {
    QString path = dir.filePath(name);
    EXPECT_TRUE(orxt::saveProject(project, path).ok());
    return path.toStdString();
}

// Counts samples per channel, as FFmpeg's nb_samples does: one second at 48 kHz is 48000 for mono
// and stereo alike.
int64_t soundSamples(const std::string& path) {
    ffref::Stream sound(path, AVMEDIA_TYPE_AUDIO);
    int64_t samples = 0;
    sound.decodeAll([&](AVFrame* frame, ff::Rational) {
        samples += frame->nb_samples;
        return true;
    });
    return samples;
}

// Walks the project and the written file side by side: `at` numbers the written frame across all
// cuts, k the frame inside one cut.
TEST(OrxrenderExport, LosslessExportHoldsExactlyTheProjectsFrames) {
    const SourceOf a{media("render_25.mp4"), {25, 1}};
    const SourceOf b{media("render_2997.mkv"), {30000, 1001}};
    const SourceOf c{media("render_10bit.mp4"), {25, 1}};
    // Twelve cuts, each starting and ending inside a group of pictures.
    const std::vector<std::pair<SourceOf, Cut>> cuts = {
        {a, {a.path, 7, 18}},  {b, {b.path, 3, 14}},  {c, {c.path, 5, 11}},  {a, {a.path, 40, 12}},
        {b, {b.path, 31, 20}}, {c, {c.path, 22, 16}}, {b, {b.path, 55, 17}}, {a, {a.path, 63, 30}},
        {c, {c.path, 41, 15}}, {a, {a.path, 88, 9}},  {c, {c.path, 1, 6}},   {b, {b.path, 12, 8}},
    };
    std::vector<Cut> plain;
    for (const auto& cut : cuts) plain.push_back(cut.second);
    QTemporaryDir dir;
    const std::string project = saveTo(dir, orxr_test::makeProject(plain), "cuts.otio");
    const std::string out = dir.filePath("cuts.mkv").toStdString();
    Outcome run = runOrxrender({project, "-o", out, "--preset", "lossless"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto& written = orxr_test::sourceFrames(out);
    int64_t at = 0;
    for (const auto& [source, cut] : cuts) {
        const auto& frames = orxr_test::sourceFrames(source.path);
        for (int64_t k = 0; k < cut.frames; ++k, ++at) {
            // The source frame is found by time, since one source runs at 30000/1001 fps. The cut
            // of b at 3 starts at 3 / 25 = 0.12 s, between its source frames 3 (0.1001 s) and 4
            // (0.1335 s).
            const size_t index = orxr_test::frameShownAt(
                frames, orxr::SourceTime{cut.start + k, {25, 1}}, source.rate);
            // Must end the test, as written[at] below would read past the end of a short export.
            ASSERT_LT(at, static_cast<int64_t>(written.size())) << "frames missing";
            ASSERT_EQ(orxr_test::compareSamples(written[at], frames.at(index)), "")
                << "frame " << at << ": " << source.path << " frame " << index
                << (k == 0                ? " (the clip's first)"
                    : k + 1 == cut.frames ? " (its last)"
                                          : "");
        }
    }
    // The loop finds missing frames only; this finds extra ones. The twelve cuts add up to 176.
    EXPECT_EQ(static_cast<int64_t>(written.size()), at);
    // 176 * 1920 = 337920 samples. One sample lost or doubled at a join would change the total.
    EXPECT_EQ(soundSamples(out), at * 48000 / 25);
}

TEST(OrxrenderExport, SmartCutCopiesOneSourcesCuts) {
    QTemporaryDir dir;
    const std::string path = media("render_25.mp4");
    const std::vector<Cut> cuts = {{path, 7, 18}, {path, 40, 12}, {path, 63, 30}};
    const std::string project = saveTo(dir, orxr_test::makeProject(cuts, false), "picture.otio");
    const std::string out = dir.filePath("picture.mp4").toStdString();
    Outcome run = runOrxrender({project, "-o", out, "--smart"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A full encode also exits with 0 but prints why it was needed, so the empty stderr is what
    // shows that the smart cut was taken.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(orxr_test::sourceFrames(out).size(), 60u);
}

// The first channel of a file's sound as float samples, from its start.
std::vector<float> firstChannel(const std::string& path) {
    ffref::Stream sound(path, AVMEDIA_TYPE_AUDIO);
    std::vector<float> left;
    sound.decodeAll([&](AVFrame* frame, ff::Rational) {
        const int channels = frame->ch_layout.nb_channels;
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
        // Packed floats hold the channels in turn, so the first channel of a stereo frame is at 0,
        // 2, 4 and so on. Planar floats have data[0] for the first channel alone.
        const int step = format == AV_SAMPLE_FMT_FLT ? channels : 1;
        EXPECT_TRUE(format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP);
        for (int i = 0; i < frame->nb_samples; ++i) left.push_back(samples[i * step]);
        return true;
    });
    return left;
}

// Finds local peaks above 0.2. The comparison is >= on the left but > on the right, so a flat top
// counts once, at its last sample: 0.5, 0.5, 0.1 gives the second.
std::vector<int64_t> clicks(const std::vector<float>& samples) {
    std::vector<int64_t> peaks;
    // Written as i + 1 < size() because size() - 1 would wrap round for an empty list. The first
    // and last samples lack a neighbour and are never peaks.
    for (size_t i = 1; i + 1 < samples.size(); ++i)
        if (samples[i] > 0.2f && samples[i] >= samples[i - 1] && samples[i] > samples[i + 1])
            peaks.push_back(static_cast<int64_t>(i));
    return peaks;
}

TEST(OrxrenderExport, SmartCutWritesTheProjectsSoundInStepWithItsPictures) {
    // Clicks every 0.5 s of a 44.1 kHz source with an IDR every 10 frames: the
    // first and last cuts start and end inside groups (encoded), the middle one
    // holds three whole groups (copied).
    QTemporaryDir dir;
    const std::string path = media("render_clicks_gop.mkv");
    const std::vector<Cut> cuts = {{path, 7, 16}, {path, 40, 30}, {path, 83, 12}};
    const std::string project = saveTo(dir, orxr_test::makeProject(cuts), "sound.otio");
    const std::string out = dir.filePath("sound.mkv").toStdString();
    Outcome run =
        runOrxrender({project, "-o", out, "--smart", "--preset", "lossless", "--progress"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the lossless cut was not taken";
    // 16 + 30 + 12 frames: the copied ones count towards progress like the encoded ones.
    EXPECT_NE(run.out.find("progress 58 58\n"), std::string::npos) << run.out;
    EXPECT_EQ(orxr_test::sourceFrames(out).size(), 58u);
    const std::vector<float> left = firstChannel(out);
    EXPECT_EQ(static_cast<int64_t>(left.size()), 58 * 1920) << "the sound lasts as the pictures";
    // Source clicks at 0.5, 2.0, 2.5 and 3.5 s, at 0.22, 1.04, 1.54 and 2.02 s
    // of the cut (cuts start at 0, 16 and 46 frames).
    const std::vector<int64_t> expected = {10560, 49920, 73920, 96960};
    // An expected place is the click's source time, less its cut's start, plus the cut's place in
    // the project: 2.0 - 1.6 + 0.64 = 1.04 s, times 48000 is 49920.
    const std::vector<int64_t> peaks = clicks(left);
    // Both lists share an index below, so a lost or extra click has to end the test first.
    ASSERT_EQ(peaks.size(), expected.size());
    // 48 samples are 1 ms: room for a peak to shift in resampling from 44.1 kHz, yet far less than
    // a frame's 40 ms.
    for (size_t i = 0; i < peaks.size(); ++i)
        EXPECT_LE(std::abs(peaks[i] - expected[i]), 48) << "click " << i << " at " << peaks[i];
}

struct ChangedPicture {
    // Becomes part of the test's name, where gtest takes letters, digits and underscores only.
    const char* name;
    // Applied before the project is saved, so what it sets must also survive the file to be
    // noticed.
    std::function<void(orxt::Clip&)> change;
    // Compared word for word with the reason in brackets on stderr.
    const char* why;
};

class SmartCutOfAChangedPicture : public testing::TestWithParam<ChangedPicture> {};

// One changed clip is enough to turn down the smart cut for the whole movie. That is a notice and
// not an error, so the exit code stays 0.
TEST_P(SmartCutOfAChangedPicture, SaysWhyAndEncodesInFull) {
    QTemporaryDir dir;
    const std::string path = media("render_25.mp4");
    orxt::Project project = orxr_test::makeProject({{path, 7, 18}, {path, 40, 12}});
    // A reference into the project, so the change reaches what is saved. Item 1 is the second cut;
    // std::get would throw if it were not a clip.
    auto& clip = std::get<orxt::Clip>(
        project.editTrack(*project.firstTrack(orxt::TrackKind::Video)).items[1]);
    GetParam().change(clip);
    const std::string file = saveTo(dir, project, "changed.otio");
    const std::string out = dir.filePath("changed.mp4").toStdString();
    Outcome run = runOrxrender({file, "-o", out, "--smart", "--preset", "h264-fast"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.err.find(std::string("no lossless cut (") + GetParam().why + "); encoding in full"),
        std::string::npos)
        << run.err;
    // 18 + 12: the changed clip keeps its length in the movie, even when switched off.
    EXPECT_EQ(orxr_test::sourceFrames(out).size(), 30u);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, SmartCutOfAChangedPicture,
    testing::Values(ChangedPicture{"scaled", [](orxt::Clip& c) { c.transform.width = 0.5; },
                                   "a clip's picture is moved, cropped, turned or faded"},
                    ChangedPicture{"faded", [](orxt::Clip& c) { c.transform.opacity = 0.5; },
                                   "a clip's picture is moved, cropped, turned or faded"},
                    ChangedPicture{"keyframed",
                                   [](orxt::Clip& c) {
                                       // The clip's own transform stays as it was, so only the
                                       // list of keys tells that the picture turns.
                                       orxt::TransformKey key;
                                       key.frame = c.source.start;
                                       key.value.rotation = 10;
                                       c.keys = {key};
                                   },
                                   "a clip's picture is moved, cropped, turned or faded"},
                    ChangedPicture{"text",
                                   [](orxt::Clip& c) {
                                       c.media = orxt::MediaKind::Text;
                                       c.mediaUrl.clear();
                                       c.text = QStringLiteral("title");
                                   },
                                   "a clip shows a still picture or text"},
                    ChangedPicture{
                        "switched_off",
                        [](orxt::Clip& c) { c.raw.insert(QStringLiteral("enabled"), false); },
                        "a clip is switched off"}),
    [](const testing::TestParamInfo<ChangedPicture>& info) {
        return std::string(info.param.name);
    });

// Both clips are unchanged here, so the refusal comes from the .webm target alone.
TEST(OrxrenderExport, SmartCutIntoWebmSaysWhyAndEncodesInFull) {
    QTemporaryDir dir;
    const std::string path = media("render_25.mp4");
    const std::string project =
        saveTo(dir, orxr_test::makeProject({{path, 7, 18}, {path, 40, 12}}), "sound.otio");
    const std::string out = dir.filePath("sound.webm").toStdString();
    Outcome run = runOrxrender({project, "-o", out, "--smart", "--preset", "webm"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no lossless cut (a lossless cut of H.264 is written as .mp4 or .mkv)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(orxr_test::sourceFrames(out).size(), 30u);
}

// The range mixes a timecode with a frame number: 00:00:01:05 is 25 + 5 = frame 30, and the end,
// 40, is left out, which makes 10 frames.
TEST(OrxrenderExport, RangeWritesOnlyItsFramesWithProgress) {
    QTemporaryDir dir;
    const std::string path = media("render_25.mp4");
    const std::string project = saveTo(dir, orxr_test::makeProject({{path, 0, 100}}), "r.otio");
    const std::string out = dir.filePath("r.mkv").toStdString();
    Outcome run = runOrxrender(
        {project, "-o", out, "--preset", "lossless", "--range", "00:00:01:05-40", "--progress"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Progress counts the frames of the range, not the project's 100.
    EXPECT_NE(run.out.find("progress 1 10\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("progress 10 10\n"), std::string::npos) << run.out;
    const auto& written = orxr_test::sourceFrames(out);
    ASSERT_EQ(written.size(), 10u);
    EXPECT_EQ(orxr_test::compareSamples(written[0], orxr_test::sourceFrames(path).at(30)), "");
    EXPECT_EQ(soundSamples(out), 10 * 1920);
}

struct SourceChange {
    const char* name;
    std::function<void(const QString& source)> change;
    // Only the start of what follows the source's path on stderr; more text may come after it.
    const char* message;
};

class OrxrenderSourceChange : public testing::TestWithParam<SourceChange> {};

// The change is made from the callback that sees orxrender's output lines, which puts it in the
// middle of the export, with most of the 1500 frames still to come.
TEST_P(OrxrenderSourceChange, DuringTheExportEndsItWithThatReason) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mp4");
    // A copy, because the change ruins the file and the cancel test reads render_long.mp4 too.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(media("render_long.mp4")), source));
    const std::string project =
        saveTo(dir, orxr_test::makeProject({{source.toStdString(), 0, 1500}}, false, 640, 480),
               "long.otio");
    const std::string out = dir.filePath("long.mkv").toStdString();
    Outcome run = runOrxrender({project, "-o", out, "--progress", "--preset", "h264-fast"},
                               [&](const std::string& line) {
                                   // rfind at position 0 tests for a prefix. The space after 20
                                   // keeps "progress 200" from matching and making the change
                                   // again.
                                   if (line.rfind("progress 20 ", 0) == 0)
                                       GetParam().change(source);
                                   return false;
                               });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("orxrender: " + source.toStdString() + ": " + GetParam().message, 0),
              0u)
        << run.err;
    // The first line break must be the last character. An empty stderr would give npos on both
    // sides, but the check before this one fails then.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + ".part")));
}

// Resizing shortens the file under its own name, while removing takes the name away. On POSIX
// systems a file already open stays readable after its removal, so failing reads alone would not
// reveal that case.
INSTANTIATE_TEST_SUITE_P(
    Sources, OrxrenderSourceChange,
    testing::Values(SourceChange{"CutShort",
                                 [](const QString& s) { QFile(s).resize(QFile(s).size() / 4); },
                                 "was cut short during the export"},
                    SourceChange{"Removed", [](const QString& s) { QFile::remove(s); },
                                 "vanished during the export"}),
    [](const testing::TestParamInfo<SourceChange>& info) { return info.param.name; });

class OrxrenderCancel : public testing::TestWithParam<int> {};

TEST_P(OrxrenderCancel, SignalLeavesNoFileUnderTheTargetNorAPartFile) {
    QTemporaryDir dir;
    const std::string project =
        saveTo(dir, orxr_test::makeProject({{media("render_long.mp4"), 0, 1500}}, true, 640, 480),
               "long.otio");
    const std::string out = dir.filePath("long.mp4").toStdString();
    Outcome run = runOrxrender(
        {project, "-o", out, "--progress"},
        [](const std::string& line) { return line.rfind("progress 20 ", 0) == 0; }, GetParam());
    EXPECT_FALSE(run.timedOut);
    // The shell's convention for an end by signal: 128 + 15 = 143 for SIGTERM, 128 + 2 = 130 for
    // SIGINT.
    EXPECT_EQ(run.exitCode, 128 + GetParam()) << run.err;
    EXPECT_EQ(run.err, "orxrender: cancelled\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
    // Lists the folder rather than asking for one .part name, so a leftover under another name is
    // found too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.otio"});
}

INSTANTIATE_TEST_SUITE_P(Signals, OrxrenderCancel, testing::Values(SIGTERM, SIGINT));

}  // namespace
}  // namespace orxrender_test
