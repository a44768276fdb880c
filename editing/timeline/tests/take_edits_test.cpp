// Recorded takes: each on a new audio track at the sample it was recorded
// at, punched into a range of a track, undone, and kept by the file.
#include <gtest/gtest.h>

#include "test_media.h"

namespace orxt {
namespace {

using test::layout;
using test::movie;

// Places recordings with addTake and punchTake and compares tracks as pairs of start and length in
// samples, where a negative length is a gap. take() describes a file with sound whose duration is
// counted at its own sample rate. The fixture adds a 10 s movie first, so track 0 is its picture,
// track 1 its sound, and the first take goes onto track 2. The tests then follow the samples into
// the source span of the clips, through undo and through the saved file.
MediaInfo take(const QString& name, int64_t frames, int rate = 48000) {
    MediaInfo m;
    m.path = QStringLiteral("/project/media/") + name;
    m.hasAudio = true;
    m.sampleRate = rate;
    m.duration = {frames, {rate, 1}};
    return m;
}

class TakeEdits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(editor.addClips({movie("a.mp4", 10)})); }
    // Needs at least one track, which SetUp provides; with none the subtraction would wrap.
    size_t lastTrack() const { return editor.project().tracks.size() - 1; }
    Editor editor;
};

TEST_F(TakeEdits, EachTakeLandsOnANewTrackAtItsSample) {
    ASSERT_TRUE(editor.addTake(take("take 1.wav", 96000), 123457));
    ASSERT_EQ(editor.project().tracks.size(), 3u);
    EXPECT_EQ(editor.project().track(2).kind, TrackKind::Audio);
    EXPECT_EQ(editor.project().track(2).name, QStringLiteral("Audio 2"));
    using Layout = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(layout(editor.project(), 2), (Layout{{0, -123457}, {123457, 96000}}));

    ASSERT_TRUE(editor.addTake(take("take 2.wav", 1000), 5));
    EXPECT_EQ(layout(editor.project(), 3), (Layout{{0, -5}, {5, 1000}}));
    EXPECT_EQ(layout(editor.project(), 2), (Layout{{0, -123457}, {123457, 96000}}));

    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.project().tracks.size(), 3u);
}

TEST_F(TakeEdits, TakeAtAnotherRateKeepsItsLengthInTime) {
    ASSERT_TRUE(editor.addTake(take("take.wav", 44100, 44100), 48000));
    const auto& clip = std::get<Clip>(editor.project().track(lastTrack()).items[1]);
    // 44100 samples at 44100 Hz are one second, which is 48000 on the track.
    EXPECT_EQ(clip.source, (Span{0, 48000}));
}

TEST_F(TakeEdits, TakeStartingBeforeTheProjectIsCutToItsStart) {
    ASSERT_TRUE(editor.addTake(take("take.wav", 1000), -200));
    const auto& clip = std::get<Clip>(editor.project().track(lastTrack()).items[0]);
    // The first 200 samples lie before zero: 1000 less 200 leaves 800, and with no gap in front
    // the clip is item 0.
    EXPECT_EQ(clip.source, (Span{200, 800}));
    // 100 samples from -200 end at -100, so nothing would be left.
    EXPECT_FALSE(editor.addTake(take("early.wav", 100), -200));
}

TEST_F(TakeEdits, PunchReplacesOnlyTheMarkedStretch) {
    ASSERT_TRUE(editor.addTake(take("take 1.wav", 480000), 0));
    const size_t track = lastTrack();
    // Recorded from sample 10000 (the pre-roll), punched in between the marks.
    ASSERT_TRUE(editor.punchTake(track, take("take 2.wav", 200000), 10000, 48000, 96000));
    using Layout = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(layout(editor.project(), track),
              (Layout{{0, 48000}, {48000, 48000}, {96000, 384000}}));
    const auto& items = editor.project().track(track).items;
    EXPECT_EQ(std::get<Clip>(items[1]).name, QStringLiteral("take 2.wav"));
    // 48000 less 10000 is 38000, the place in the take where the in mark falls.
    EXPECT_EQ(std::get<Clip>(items[1]).source, (Span{38000, 48000}));
    EXPECT_EQ(std::get<Clip>(items[2]).source, (Span{96000, 384000}));

    // A take that ends before the out mark replaces only what it holds.
    ASSERT_TRUE(editor.punchTake(track, take("take 3.wav", 1000), 200000, 199000, 300000));
    // The take covers 200000 to 201000, inside the marks, so it goes in whole and the old take
    // resumes at 201000.
    EXPECT_EQ(std::get<Clip>(editor.project().track(track).items[3]).source, (Span{0, 1000}));
    EXPECT_EQ(std::get<Clip>(editor.project().track(track).items[4]).source.start, 201000);

    ASSERT_TRUE(editor.undo());
    ASSERT_TRUE(editor.undo());
    // Both punches are undone, and the pieces are one clip of full length again.
    EXPECT_EQ(layout(editor.project(), track), (Layout{{0, 480000}}));
}

TEST_F(TakeEdits, PunchRefusesWhatItCannotDo) {
    const QByteArray before = test::saved(editor.project());
    EXPECT_FALSE(editor.punchTake(0, take("t.wav", 1000), 0, 0, 500));  // a video track
    EXPECT_FALSE(editor.punchTake(1, take("t.wav", 1000), 0, 500, 500));
    EXPECT_FALSE(editor.punchTake(1, take("t.wav", 1000), 5000, 0, 4000));  // nothing of it
    EXPECT_FALSE(editor.punchTake(9, take("t.wav", 1000), 0, 0, 500));
    EXPECT_EQ(test::saved(editor.project()), before);
}

TEST_F(TakeEdits, TheFileKeepsTheTakeToTheSample) {
    // Sample 123457 is about 77.08 frames at 29.97 fps, so a start rounded to frames would show.
    ASSERT_TRUE(editor.addTake(take("take 1.wav", 96000), 123457));
    auto read = readOtio(writeOtio(editor.project()));
    ASSERT_TRUE(read);
    using Layout = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(layout(read.value(), 2), (Layout{{0, -123457}, {123457, 96000}}));
}

}  // namespace
}  // namespace orxt
