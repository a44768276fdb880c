// The timeline screen's geometry without a widget: frames and pixels at
// zoom levels, zooming about the pointer, the ruler's steps and timecode,
// and where tracks and clips sit.
#include <gtest/gtest.h>

#include "orxt/editor.h"
#include "timecode.h"
#include "timeline_layout.h"
#include "timeline_scale.h"
#include "timeline_test_media.h"

namespace trackdesk {
namespace {

struct ScaleCase {
    double pixelsPerFrame;
    double scroll;
    double x;
    int64_t frameAt;     // the frame whose span holds x
    int64_t cutNearest;  // the cut nearest to x
    double xOfFrame;     // x of the cut before frameAt
};

class ScaleMapping : public testing::TestWithParam<ScaleCase> {};

// A position in frames is (x + scroll) / pixelsPerFrame: rounded down it gives the frame, rounded
// to the nearest it gives the cut. With 10 pixels a frame and a scroll of 95, x = 0 is at 9.5, so
// frame 9 and cut 10, and frame 9 starts at 90 - 95 = -5.
TEST_P(ScaleMapping, FramesAndPixels) {
    const ScaleCase& c = GetParam();
    TimelineScale scale;
    scale.setPixelsPerFrame(c.pixelsPerFrame);
    scale.setScroll(c.scroll);
    EXPECT_EQ(scale.frameAt(c.x), c.frameAt);
    EXPECT_EQ(scale.cutNearest(c.x), c.cutNearest);
    EXPECT_DOUBLE_EQ(scale.xAt(c.frameAt), c.xOfFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, ScaleMapping,
    testing::Values(ScaleCase{10.0, 0.0, 0.0, 0, 0, 0.0},    // the first frame's start
                    ScaleCase{10.0, 0.0, 9.99, 0, 1, 0.0},   // its last pixel: the next cut is near
                    ScaleCase{10.0, 0.0, 35.0, 3, 4, 30.0},  // halfway rounds to the later cut
                    ScaleCase{10.0, 95.0, 0.0, 9, 10, -5.0},           // scrolled into a frame
                    ScaleCase{0.5, 0.0, 101.0, 202, 202, 101.0},       // two frames a pixel
                    ScaleCase{0.25, 0.0, 1000.0, 4000, 4000, 1000.0},  // four frames a pixel
                    ScaleCase{40.0, 400.0, 39.0, 10, 11, 0.0},         // the closest
                    ScaleCase{10.0, 0.0, -50.0, 0, 0, 0.0}));  // left of the start: the start

TEST(TimelineScaleTest, ZoomKeepsTheTimeUnderThePointer) {
    TimelineScale scale;
    scale.setPixelsPerFrame(2.0);
    scale.setScroll(3000.0);
    const double x = 417.0;
    // The pointer is at (417 + 3000) / 2 = 1708.5 frames. The first step goes to 2.5 pixels a
    // frame, so the scroll must become 1708.5 * 2.5 - 417 = 3854.25. The last one ends at 0.75
    // with a scroll of 864.375, still right of the start, so the anchor can be kept all the way.
    const double time = (x + scale.scroll()) / scale.pixelsPerFrame();
    for (double factor : {1.25, 1.25, 3.0, 0.1, 0.8}) {
        scale.zoomAbout(factor, x);
        EXPECT_NEAR((x + scale.scroll()) / scale.pixelsPerFrame(), time, 1e-9);
    }
}

TEST(TimelineScaleTest, ZoomStaysInItsRangeAndFitFillsTheWidth) {
    TimelineScale scale;
    // Factors far beyond both ends must land on the limits themselves; the comparison is exact,
    // with no rounding allowed for.
    scale.zoomAbout(1e9, 0.0);
    EXPECT_EQ(scale.pixelsPerFrame(), TimelineScale::kMaxPixelsPerFrame);
    scale.zoomAbout(1e-12, 0.0);
    EXPECT_EQ(scale.pixelsPerFrame(), TimelineScale::kMinPixelsPerFrame);
    scale.setScroll(500.0);
    // 1800 frames in 900 pixels make half a pixel a frame, and the old scroll of 500 is dropped so
    // that the first frame is at the left edge. Just inside the right edge, 899.9 / 0.5 = 1799.8
    // is still the last frame.
    scale.fit(1800, 900);
    EXPECT_DOUBLE_EQ(scale.pixelsPerFrame(), 0.5);
    EXPECT_EQ(scale.scroll(), 0.0);
    EXPECT_EQ(scale.frameAt(899.9), 1799);
    // A distance keeps its sign, where a position left of the start becomes 0. Here -7.4 / 0.5 =
    // -14.8 goes to -15, not cut off to -14.
    EXPECT_EQ(scale.framesIn(-7.4), -15);
}

struct TimecodeCase {
    int64_t frame;
    orxt::Rate rate;
    const char* text;
};

class Timecode : public testing::TestWithParam<TimecodeCase> {};

TEST_P(Timecode, WritesNonDropFrameAtTheNominalRate) {
    EXPECT_EQ(timecodeText(GetParam().frame, GetParam().rate).toStdString(), GetParam().text);
}

// Fractional rates count at the next whole rate: 30000/1001 as 30, 24000/1001 as 24. Frame 107892
// is about an hour of real time at 29.97, but 107892 / 30 is 3596 seconds and 12 frames, so it
// reads 00:59:56:12. No numbers are skipped to catch up with the clock.
INSTANTIATE_TEST_SUITE_P(Rates, Timecode,
                         testing::Values(TimecodeCase{0, {25, 1}, "00:00:00:00"},
                                         TimecodeCase{24, {25, 1}, "00:00:00:24"},
                                         TimecodeCase{25, {25, 1}, "00:00:01:00"},
                                         TimecodeCase{29, {30000, 1001}, "00:00:00:29"},
                                         TimecodeCase{30, {30000, 1001}, "00:00:01:00"},
                                         TimecodeCase{107892, {30000, 1001}, "00:59:56:12"},
                                         TimecodeCase{90000, {25, 1}, "01:00:00:00"},
                                         TimecodeCase{1439, {24000, 1001}, "00:00:59:23"}));

struct TicksCase {
    double pixelsPerFrame;
    orxt::Rate rate;
    int64_t major;
    int64_t minor;
};

class Ticks : public testing::TestWithParam<TicksCase> {};

// A label needs 96 pixels. At 0.05 pixels a frame a minute of 1800 frames has only 90, so the step
// goes up to two minutes, 3600 frames and 180 pixels. The major step must be a multiple of the
// minor one, or labelled ticks would fall between the small ones.
TEST_P(Ticks, TheSmallestRoundStepThatLeavesRoomForALabel) {
    const RulerTicks ticks = rulerTicks(GetParam().pixelsPerFrame, GetParam().rate);
    EXPECT_EQ(ticks.major, GetParam().major);
    EXPECT_EQ(ticks.minor, GetParam().minor);
    EXPECT_EQ(ticks.major % ticks.minor, 0);
    EXPECT_GE(ticks.major * GetParam().pixelsPerFrame, 96.0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, Ticks,
                         testing::Values(TicksCase{40.0, {25, 1}, 5, 1},             // frames
                                         TicksCase{10.0, {30000, 1001}, 10, 1},      // ten frames
                                         TicksCase{4.0, {25, 1}, 25, 5},             // a second
                                         TicksCase{1.0, {25, 1}, 125, 25},           // five seconds
                                         TicksCase{0.05, {30000, 1001}, 3600, 720},  // two minutes
                                         TicksCase{
                                             1.0 / 320.0, {25, 1}, 45000, 9000}));  // half an hour

// These run at 25 frames a second, so 4 seconds are 100 frames.
orxt::MediaInfo movie(const char* name, int64_t seconds) {
    return fakeMovie(QLatin1String(name), seconds);
}

TEST(TimelineLayoutTest, TracksStackSubtitlesOverVideoOverAudioAndClipsSitAtTheirFrames) {
    orxt::Editor editor;
    ASSERT_TRUE(editor.addClips({movie("a.mp4", 4), movie("b.mp4", 2)}));
    ASSERT_TRUE(editor.addTrack(orxt::TrackKind::Video));
    ASSERT_TRUE(editor.addTrack(orxt::TrackKind::Audio));
    ASSERT_TRUE(editor.addTrack(orxt::TrackKind::Subtitle));
    TimelineLayout layout;
    layout.rebuild(editor.project());
    // Tracks 0 Video 1, 1 Audio 1, 2 Video 2, 3 Audio 2, 4 Subtitles 1.
    std::vector<size_t> order;
    for (const TrackRow& row : layout.rows()) order.push_back(row.track);
    // Subtitles come first, then the video tracks with the later one higher, then the audio tracks
    // in their own order. A row's index is therefore not its track's index.
    EXPECT_EQ(order, (std::vector<size_t>{4, 2, 0, 1, 3}));
    EXPECT_EQ(layout.rows()[1].top, TimelineLayout::heightOf(orxt::TrackKind::Subtitle));
    const TrackRow& video = layout.rows()[2];
    ASSERT_EQ(video.clips.size(), 2u);
    EXPECT_EQ(video.clips[0].start, 0);
    EXPECT_EQ(video.clips[0].end, 100);
    EXPECT_EQ(video.clips[1].start, 100);
    EXPECT_EQ(video.clips[1].end, 150);
    // The sound in frames, where its picture is.
    const TrackRow& audio = layout.rows()[3];
    ASSERT_EQ(audio.clips.size(), 2u);
    EXPECT_EQ(audio.clips[1].start, 100);
    EXPECT_EQ(audio.clips[1].end, 150);
    EXPECT_EQ(layout.durationFrames(), 150);
    // rowAt takes a height in pixels and gives a row index: the top edge belongs to the row
    // itself, and height() is already past the last one. rowOfTrack goes from track to row, here
    // from track 1 to row 3.
    EXPECT_EQ(layout.rowAt(video.top), std::optional<size_t>(2));
    EXPECT_EQ(layout.rowAt(layout.height()), std::nullopt);
    EXPECT_EQ(layout.rowOfTrack(1), std::optional<size_t>(3));
}

TEST(TimelineLayoutTest, OnlyTheClipsInARangeAreVisited) {
    std::vector<orxt::MediaInfo> media;
    for (int i = 0; i < 500; ++i) media.push_back(movie("m.mp4", 1));
    orxt::Editor editor;
    ASSERT_TRUE(editor.addClips(media));
    TimelineLayout layout;
    layout.rebuild(editor.project());
    const size_t video = *layout.rowOfTrack(0);
    // 25 frames a clip: frames [110, 160) touch clips 4, 5 and 6.
    EXPECT_EQ(layout.clipsBetween(video, 110, 160), (std::pair<size_t, size_t>{4, 7}));
    // Both the frame range and the pair of indices leave out their end. Clip 5 covers [125, 150),
    // so a range with exactly its edges takes in neither neighbour. A range past the last clip
    // gives an empty pair at the clip count, so a loop over it does nothing.
    EXPECT_EQ(layout.clipsBetween(video, 125, 150), (std::pair<size_t, size_t>{5, 6}));
    EXPECT_EQ(layout.clipsBetween(video, 20000, 30000), (std::pair<size_t, size_t>{500, 500}));
    ASSERT_NE(layout.clipAt(video, 12499), nullptr);
    // The 500 clips fill frames 0 to 12499, so the last one starts at 499 * 25 = 12475, and frame
    // 12500 is already outside it.
    EXPECT_EQ(layout.clipAt(video, 12499)->start, 12475);
    EXPECT_EQ(layout.clipAt(video, 12500), nullptr);
}

}  // namespace
}  // namespace trackdesk
