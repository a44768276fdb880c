// Split, trim and ripple delete land on exact frames, and the linked sound
// on the sample nearest to each frame, at 29.97 and 25 frames a second.
#include <gtest/gtest.h>

#include "test_media.h"

namespace orxt {
namespace {

using test::layout;
using test::movie;

// The parameter is the frame rate, used for both the media and the project. At 25 a frame is
// exactly 1920 samples; at 29.97 it is 1601.6, so rounding matters there.
class FramePrecision : public testing::TestWithParam<Rate> {
protected:
    void SetUp() override {
        rate = GetParam();
        ASSERT_TRUE(editor.addClips({movie("a.mp4", 10, rate)}));
        picture = test::clipsOn(project(), 0).at(0);
        sound = test::clipsOn(project(), 1).at(0);
        // Ten seconds in whole frames: 250 at 25, and 299.7 rounded to 300 at 29.97.
        frames = rescaleRounded(10, {1, 1}, rate).value();
    }
    const Project& project() const { return editor.project(); }
    // The sample nearest to a frame, counted from zero. Expected lengths are differences of two
    // such positions, not rounded lengths: at 29.97 frames 1 and 2 are at samples 1602 and 3203,
    // so the second frame is 1601 long, although one frame alone rounds to 1602.
    int64_t samples(int64_t frame) const { return rescaleRounded(frame, rate, {48000, 1}).value(); }
    // Dereferences the lookup at once, so the id has to be that of a clip still in the project.
    const Clip& clip(ClipId id) const { return *project().clip(id); }

    Editor editor;
    Rate rate;
    ClipId picture = 0, sound = 0;
    int64_t frames = 0;
};

TEST_P(FramePrecision, TheFirstClipSetsTheProjectFormat) {
    EXPECT_EQ(project().format.frameRate, rate);
    EXPECT_EQ(project().format.sampleRate, 48000);
    // A layout is a list of start and length pairs, in frames on a video track and in samples on
    // an audio track.
    EXPECT_EQ(layout(project(), 0), (decltype(layout(project(), 0)){{0, frames}}));
    EXPECT_EQ(layout(project(), 1), (decltype(layout(project(), 0)){{0, samples(frames)}}));
}

TEST_P(FramePrecision, SplitCutsBothAtTheFrame) {
    ASSERT_TRUE(editor.split(picture, 123));
    using L = decltype(layout(project(), 0));
    EXPECT_EQ(layout(project(), 0), (L{{0, 123}, {123, frames - 123}}));
    EXPECT_EQ(layout(project(), 1),
              (L{{0, samples(123)}, {samples(123), samples(frames) - samples(123)}}));
    const auto second = test::clipsOn(project(), 0).at(1);
    const auto secondSound = test::clipsOn(project(), 1).at(1);
    // The second half plays on from where the first stops, in the source as on the timeline.
    EXPECT_EQ(clip(second).source.start, 123);
    EXPECT_EQ(clip(secondSound).source.start, samples(123));
    // The two halves are linked pairwise, not all four.
    EXPECT_EQ(project().linkedGroup(second), (std::vector<ClipId>{second, secondSound}));
    EXPECT_EQ(project().linkedGroup(picture), (std::vector<ClipId>{picture, sound}));
}

TEST_P(FramePrecision, TrimStepsOneFrameAtATime) {
    // Rounding must not add up over the steps. At 29.97 five frames are 8008 samples, while five
    // steps of 1602 would make 8010.
    for (int64_t k = 1; k <= 7; ++k) {
        ASSERT_TRUE(editor.trimIn(picture, 1));
        // The trim leaves a gap at the start, so the clip is now item 1. Its start and its source
        // move on by the same amount, which keeps the remaining picture at its old time.
        EXPECT_EQ(project().track(0).startOf(1), k);
        EXPECT_EQ(clip(picture).source, (Span{k, frames - k}));
        EXPECT_EQ(project().track(1).startOf(1), samples(k));
        EXPECT_EQ(clip(sound).source, (Span{samples(k), samples(frames) - samples(k)}));
    }
    ASSERT_TRUE(editor.trimOut(picture, -2));
    // The end counts from the source's start, so the 7 frames trimmed before do not enter here.
    EXPECT_EQ(clip(picture).source.end(), frames - 2);
    EXPECT_EQ(clip(sound).source.end(), samples(frames - 2));
}

TEST_P(FramePrecision, RippleDeleteClosesBothTracksByTheFramesTaken) {
    ASSERT_TRUE(editor.split(picture, 40));
    ASSERT_TRUE(editor.rippleDelete({picture}));
    using L = decltype(layout(project(), 0));
    // The rest moves up to zero on both tracks, so no gap is left in either.
    EXPECT_EQ(layout(project(), 0), (L{{0, frames - 40}}));
    EXPECT_EQ(layout(project(), 1), (L{{0, samples(frames) - samples(40)}}));
    const auto rest = test::clipsOn(project(), 0).at(0);
    // The clip moved on the timeline, but it must still show its own frames from 40 on.
    EXPECT_EQ(clip(rest).source.start, 40);
}

TEST_P(FramePrecision, MoveTakesTheLinkedSoundAlongUnlessUnlinked) {
    ASSERT_TRUE(editor.move(picture, 0, 501));
    EXPECT_EQ(project().track(0).startOf(1), 501);
    EXPECT_EQ(project().track(1).startOf(1), samples(501));
    // Keeps the next move from joining this one.
    editor.endDrag();
    ASSERT_TRUE(editor.setLinked({picture}, false));
    ASSERT_TRUE(editor.move(picture, 0, 3));
    EXPECT_EQ(project().track(0).startOf(1), 3);
    // The sound stays where the first move took it while the picture goes to frame 3.
    EXPECT_EQ(project().track(1).startOf(1), samples(501));
    // The call named the picture alone, yet its partner's link is cleared too; 0 stands for no
    // link.
    EXPECT_EQ(clip(sound).link, 0);
}

TEST_P(FramePrecision, TheMillisecondsOfACutNameItsFrame) {
    ASSERT_TRUE(editor.split(picture, 223));
    const int64_t ms = toMilliseconds(project().track(0).startOf(1), rate);
    // Frame 223 is at 8920 ms at 25 a second, but at about 7440.77 ms at 29.97. The fraction is
    // lost in whole milliseconds, and the way back must still give the same frame.
    EXPECT_EQ(fromMilliseconds(ms, rate), 223);
}

TEST_P(FramePrecision, ClipsAddedWithMarksFollowEachOtherOnBothTracks) {
    std::vector<MediaInfo> media;
    for (int64_t i = 0; i < 12; ++i) {
        MediaInfo m = movie("m.mp4", 20, rate);
        // In-points step by 7 frames. At 29.97 that is 11211.2 samples, so the fraction moves on
        // by 0.2 a clip and passes through all five values it can have.
        m.markIn = RationalTime{7 * i + 1, rate};  // in-points of every fraction of a sample
        m.markOut = RationalTime{7 * i + 1 + 61, rate};
        media.push_back(m);
    }
    ASSERT_TRUE(editor.addClips(media));
    const Track& video = project().track(0);
    const Track& audio = project().track(1);
    // The fixture's clip and the twelve new ones, with nothing else: a sound one sample too short
    // or too long would show up as an extra gap or a shifted start.
    ASSERT_EQ(video.items.size(), 13u);
    ASSERT_EQ(audio.items.size(), 13u);
    for (size_t i = 0; i < video.items.size(); ++i) {
        ASSERT_TRUE(std::holds_alternative<Clip>(video.items[i])) << i;
        ASSERT_TRUE(std::holds_alternative<Clip>(audio.items[i])) << i;
        // The sound starts at the sample of the picture's own start, so errors cannot pile up from
        // clip to clip.
        EXPECT_EQ(audio.startOf(i), samples(video.startOf(i))) << i;
    }
    EXPECT_EQ(audio.end(), samples(video.end()));
}

TEST_P(FramePrecision, InsertCutsBothAtTheFrameAndMovesTheRestOn) {
    ASSERT_TRUE(editor.insertClips({movie("b.mp4", 2, rate), movie("c.mp4", 1, rate)}, 77));
    // At 29.97 the two movies are 60 and 30 frames long, at 25 they are 50 and 25.
    const int64_t b = rescaleRounded(2, {1, 1}, rate).value();
    const int64_t c = rescaleRounded(1, {1, 1}, rate).value();
    using L = decltype(layout(project(), 0));
    // Frame 77 lies inside the clip, so it is cut there. Its rest, frames - 77 long, follows the
    // two new clips in their given order, and nothing is overwritten.
    EXPECT_EQ(layout(project(), 0), (L{{0, 77}, {77, b}, {77 + b, c}, {77 + b + c, frames - 77}}));
    EXPECT_EQ(layout(project(), 1), (L{{0, samples(77)},
                                       {samples(77), samples(77 + b) - samples(77)},
                                       {samples(77 + b), samples(77 + b + c) - samples(77 + b)},
                                       {samples(77 + b + c), samples(frames) - samples(77)}}));
    const auto video = test::clipsOn(project(), 0);
    const auto audio = test::clipsOn(project(), 1);
    EXPECT_EQ(project().linkedGroup(video.at(1)), (std::vector<ClipId>{video.at(1), audio.at(1)}));
    // The fourth clip is the rest of the first movie and goes on from its frame 77.
    EXPECT_EQ(clip(video.at(3)).source.start, 77);
    // A negative frame is refused, not moved to zero.
    EXPECT_FALSE(editor.insertClips({movie("d.mp4", 1, rate)}, -1));
}

INSTANTIATE_TEST_SUITE_P(Rates, FramePrecision, testing::Values(Rate{30000, 1001}, Rate{25, 1}),
                         [](const testing::TestParamInfo<Rate>& info) {
                             // Tells the two rates apart by their denominator. Another whole rate
                             // would get the name Fps25 a second time, so adding one means
                             // changing this too.
                             return info.param.den == 1 ? std::string("Fps25")
                                                        : std::string("Fps2997");
                         });

}  // namespace
}  // namespace orxt
