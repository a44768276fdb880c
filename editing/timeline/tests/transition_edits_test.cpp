// Transitions made on the timeline: by overlapping a clip with its neighbour
// (the overlap becomes the transition, picture and sound alike), by length up
// to what the media's handles allow, a length changed by dragging as one undo
// step, the wipe's direction and a hidden video track saved and read back.
#include <gtest/gtest.h>

#include "test_media.h"

namespace orxt {
namespace {

using test::clipsOn;
using test::movie;
using test::saved;

// At 25 frames a second and 48 kHz, one frame is exactly 48000 / 25 = 1920 samples, so the
// expected sound offsets are whole multiples of 1920.
constexpr Rate k25{25, 1};

// Returns the first transition on the track as a reference into the project, so it must not be
// used after the project changes. A track without one yields a static default, which lets the
// caller's expectations fail instead of crashing.
const Transition& transitionOn(const Project& p, size_t track) {
    for (const Item& item : p.track(track).items)
        if (const auto* t = std::get_if<Transition>(&item)) return *t;
    static const Transition none;
    return none;
}

// Two clips of 4 s, 100 frames each, lie end to end: a on frames 0…100, b on 100…200, with
// pictures on track 0 and their sound on track 1. Both use their whole media, so neither has spare
// frames at the cut until an edit trims them.
struct TwoClips {
    TwoClips() {
        // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor
        // does not allow. If adding fails, at() below throws.
        EXPECT_TRUE(editor.addClips({movie("a.mp4", 4, k25), movie("b.mp4", 4, k25)}));
        a = clipsOn(editor.project(), 0).at(0);
        b = clipsOn(editor.project(), 0).at(1);
    }
    Editor editor;
    ClipId a = 0, b = 0;
};

TEST(OverlapEdits, AClipDroppedOverTheEndOfTheOneBeforeMakesATransitionOfTheOverlap) {
    TwoClips c;
    const QByteArray before = saved(c.editor.project());
    // b (frames 100…200) put at 70: 30 frames over a's end.
    ASSERT_TRUE(c.editor.overlapMove(c.b, 70, TransitionKind::Dissolve));
    const Project& p = c.editor.project();
    // The 30 frames are shared equally: a loses its last 15 and ends at 85, b loses its first 15
    // and starts there. The transition is an item of its own between them but takes no time on the
    // track, hence the length 0.
    EXPECT_EQ(test::layout(p, 0),
              (std::vector<std::pair<int64_t, int64_t>>{{0, 85}, {85, 0}, {85, 85}}));
    EXPECT_EQ(p.clip(c.a)->source.start, 0);
    EXPECT_EQ(p.clip(c.b)->source.start, 15) << "b plays from its start under the transition";
    // The offsets count from the cut at 85: 85 − 15 = 70 is where b was dropped, and 85 + 15 = 100
    // is where a used to end.
    const Transition& picture = transitionOn(p, 0);
    EXPECT_EQ(picture.inOffset, 15);
    EXPECT_EQ(picture.outOffset, 15);
    // The sound crossfades over the same stretch, in samples.
    const Transition& sound = transitionOn(p, 1);
    EXPECT_EQ(sound.inOffset, 15 * 1920);
    EXPECT_EQ(sound.outOffset, 15 * 1920);
    // Item 2 is b's sound, after a's sound and the transition, so the sound is cut at the same
    // moment as the picture.
    EXPECT_EQ(p.track(1).startOf(2), 85 * 1920);
    // The two clips held 200 frames, and the overlap of 30 is now played only once.
    EXPECT_EQ(p.durationFrames(), 170);
    EXPECT_TRUE(saved(p).contains(R"("transition_type": "SMPTE_Dissolve")"));
    // One undo step back to the project as it was.
    ASSERT_TRUE(c.editor.undo());
    EXPECT_EQ(saved(c.editor.project()), before);
}

TEST(OverlapEdits, AClipDroppedOverTheStartOfTheOneAfterMakesATransitionOfTheOverlap) {
    TwoClips c;
    // a (frames 0…100) put at 20: 20 frames over b's start.
    ASSERT_TRUE(c.editor.overlapMove(c.a, 20, TransitionKind::FadeBlack));
    const Project& p = c.editor.project();
    // Moved to 20, a would end at 120, which is 20 frames into b. Each side gives up 10, so the
    // cut falls at 110 and b still ends at 200. The place a left at the front becomes a gap of 20.
    EXPECT_EQ(test::layout(p, 0),
              (std::vector<std::pair<int64_t, int64_t>>{{0, -20}, {20, 90}, {110, 0}, {110, 90}}));
    EXPECT_EQ(p.clip(c.a)->source.duration, 90);
    EXPECT_EQ(p.clip(c.b)->source.start, 10);
    EXPECT_EQ(transitionOn(p, 0).kind, TransitionKind::FadeBlack);
    EXPECT_EQ(transitionOn(p, 0).inOffset, 10);
    EXPECT_EQ(transitionOn(p, 1).outOffset, 10 * 1920);
}

TEST(OverlapEdits, AnOverlapThatCoversNoEdgeOrAWholeClipIsRefused) {
    Editor editor;
    // The clips lie on frames 0…100, 100…125 and 125…225. Put at 90, the last one would cover
    // 90…190: all of the short clip and the last 10 frames of a.
    ASSERT_TRUE(editor.addClips(
        {movie("a.mp4", 4, k25), movie("short.mp4", 1, k25), movie("c.mp4", 4, k25)}));
    const auto ids = clipsOn(editor.project(), 0);
    const QByteArray before = saved(editor.project());
    // Past the end: nothing under it.
    EXPECT_FALSE(editor.overlapMove(ids[2], 400, TransitionKind::Dissolve));
    // c over the whole of the short clip and into a.
    const Status s = editor.overlapMove(ids[2], 90, TransitionKind::Dissolve);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.message().contains(QLatin1String("to make a transition")))
        << s.message().toStdString();
    // Neither refusal may leave a partial edit behind, so the saved form has to match byte for
    // byte.
    EXPECT_EQ(saved(editor.project()), before);
}

TEST(TransitionEdits, TheRoomForATransitionIsWhatTheHandlesOfPictureAndSoundAllow) {
    Editor editor;
    // a stops 2 s into its 4 s (2 s after its end); b starts 0.4 s (10
    // frames) into its media.
    MediaInfo a = movie("a.mp4", 4, k25);
    // Leaves 50 frames of a's media after its end, the handle that plays on past the cut.
    a.markOut = RationalTime{50, k25};
    MediaInfo b = movie("b.mp4", 4, k25);
    // Leaves 10 frames of b's media before its start, the handle that plays ahead of the cut.
    b.markIn = RationalTime{10, k25};
    ASSERT_TRUE(editor.addClips({a, b}));
    const ClipId first = clipsOn(editor.project(), 0).at(0);
    // The second argument is an upper limit: more room exists, but no more than the 8 frames asked
    // for is returned.
    EXPECT_EQ(editor.transitionRoom(first, 8), 8);
    const int64_t room = editor.transitionRoom(first, 1000);
    EXPECT_EQ(room, 20) << "half of it reaches 10 frames before b's start";
    // The room is an exact limit: 21 frames are refused and 20 are accepted.
    EXPECT_FALSE(editor.addTransition(first, room + 1, TransitionKind::Dissolve));
    EXPECT_TRUE(editor.addTransition(first, room, TransitionKind::Dissolve));
    EXPECT_EQ(editor.transitionRoom(clipsOn(editor.project(), 0).at(1), 1000), 0)
        << "no clip after the last";
}

TEST(TransitionEdits, ALengthDraggedIsOneUndoStepAndKeepsTheKindAndDirection) {
    TwoClips c;
    // The overlap of 50 frames trims 25 from each clip. Those become the handles that the later
    // lengths, up to 22 frames, draw on.
    ASSERT_TRUE(c.editor.overlapMove(c.b, 50, TransitionKind::Dissolve));
    // Replaces the dissolve at the same cut, so the undo below has to come back to a wipe of 10
    // frames.
    ASSERT_TRUE(c.editor.addTransition(c.a, 10, TransitionKind::Wipe, WipeDirection::BottomToTop));
    const QByteArray before = saved(c.editor.project());
    // Three lengths stand for one drag. After endDrag a single undo must go from 22 straight back
    // to 10, not to 18.
    for (int64_t frames : {14, 18, 22}) ASSERT_TRUE(c.editor.setTransitionLength(c.a, frames));
    c.editor.endDrag();
    const Transition& t = transitionOn(c.editor.project(), 0);
    EXPECT_EQ(t.inOffset + t.outOffset, 22);
    EXPECT_EQ(t.kind, TransitionKind::Wipe);
    EXPECT_EQ(t.direction, WipeDirection::BottomToTop);
    ASSERT_TRUE(c.editor.undo());
    EXPECT_EQ(saved(c.editor.project()), before);
    EXPECT_FALSE(c.editor.setTransitionLength(c.b, 10)) << "no transition after the last clip";
}

struct DirectionCase {
    WipeDirection direction;
    const char* written;  // in the file, none for the default
};

// The parameterized tests run under the suite name All/WipeDirections, so the plain TEST further
// down can use the bare name without a clash.
class WipeDirections : public testing::TestWithParam<DirectionCase> {};

TEST_P(WipeDirections, AreSavedAndReadBack) {
    TwoClips c;
    ASSERT_TRUE(c.editor.overlapMove(c.b, 50, TransitionKind::Wipe));
    // overlapMove is given no direction, so a second call on the same cut sets it; the overlap
    // before it provides the handles.
    ASSERT_TRUE(c.editor.addTransition(c.a, 20, TransitionKind::Wipe, GetParam().direction));
    const QByteArray json = saved(c.editor.project());
    const QByteArray key = QByteArray(R"("direction": ")") + GetParam().written + '"';
    // For the default the key is searched for without a value, since no direction at all may be
    // written, for the picture or for the sound.
    if (*GetParam().written)
        EXPECT_TRUE(json.contains(key)) << json.toStdString();
    else
        EXPECT_FALSE(json.contains(R"("direction")"));
    const Result<Project> read = readOtio(json);
    ASSERT_TRUE(read) << read.status().message().toStdString();
    EXPECT_EQ(transitionOn(read.value(), 0).direction, GetParam().direction);
    EXPECT_EQ(transitionOn(read.value(), 1).direction, GetParam().direction);
}

INSTANTIATE_TEST_SUITE_P(All, WipeDirections,
                         testing::Values(DirectionCase{WipeDirection::LeftToRight, ""},
                                         DirectionCase{WipeDirection::RightToLeft, "right_to_left"},
                                         DirectionCase{WipeDirection::TopToBottom, "top_to_bottom"},
                                         DirectionCase{WipeDirection::BottomToTop,
                                                       "bottom_to_top"}));

TEST(WipeDirections, AnUnknownDirectionRefusesTheFile) {
    TwoClips c;
    ASSERT_TRUE(c.editor.overlapMove(c.b, 50, TransitionKind::Wipe));
    // The direction must not be the default, which is not written and would leave nothing to
    // replace below.
    ASSERT_TRUE(c.editor.addTransition(c.a, 20, TransitionKind::Wipe, WipeDirection::TopToBottom));
    QByteArray json = saved(c.editor.project());
    // Replaces every occurrence, so the rest of the file stays as the writer made it and the
    // direction is the only reason to refuse it.
    json.replace("top_to_bottom", "sideways");
    const Result<Project> read = readOtio(json);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.status().message().contains(QLatin1String("direction")))
        << read.status().message().toStdString();
}

TEST(TrackMute, AHiddenVideoTrackIsSavedReadBackAndUndone) {
    TwoClips c;
    const QByteArray before = saved(c.editor.project());
    ASSERT_TRUE(c.editor.setTrackMute(0, true));
    EXPECT_TRUE(c.editor.project().track(0).mute);
    const Result<Project> read = readOtio(saved(c.editor.project()));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read.value().track(0).mute);
    // Hiding the picture track must not silence the sound track that belongs to the same clips.
    EXPECT_FALSE(read.value().track(1).mute);
    ASSERT_TRUE(c.editor.undo());
    EXPECT_EQ(saved(c.editor.project()), before);
}

}  // namespace
}  // namespace orxt
