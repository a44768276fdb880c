#include "playback_clock.h"

#include <gtest/gtest.h>

#include "playback_engine.h"

using trackdesk::FrameGrid;
using trackdesk::PlaybackClock;
using ms = std::chrono::milliseconds;

class PlaybackClockTest : public ::testing::Test {
protected:
    PlaybackClock clock;
    const PlaybackClock::Steady::time_point t0 = PlaybackClock::Steady::now();
};

TEST_F(PlaybackClockTest, WithoutAudioRunsOnTheSteadyClockFromTheStart) {
    clock.start(2000, false, t0);
    EXPECT_EQ(clock.read(t0), 2000);
    EXPECT_EQ(clock.read(t0 + ms(250)), 2250);
    EXPECT_FALSE(clock.audioDriven());
}

TEST_F(PlaybackClockTest, WithAudioWaitsAtTheStartUntilTheAudioIsHeard) {
    clock.start(1000, true, t0);
    EXPECT_EQ(clock.read(t0 + ms(500)), 1000);
    EXPECT_TRUE(clock.waitingForSound());
    // The device still plays what it held before: heard time below the start.
    clock.audioHeard(900, t0 + ms(500));
    EXPECT_EQ(clock.read(t0 + ms(500)), 1000);
    // Sitting at the start: the device has not played a byte of it yet.
    clock.audioHeard(1000, t0 + ms(550));
    EXPECT_EQ(clock.read(t0 + ms(650)), 1000);
    EXPECT_TRUE(clock.waitingForSound());
    clock.audioHeard(1100, t0 + ms(700));
    EXPECT_EQ(clock.read(t0 + ms(700)), 1100);
    EXPECT_FALSE(clock.waitingForSound());
    // Without audio there is no sound to wait for.
    clock.start(0, false, t0);
    EXPECT_FALSE(clock.waitingForSound());
}

TEST_F(PlaybackClockTest, RunsOnBetweenReportsButNotPastTheExtrapolationLimit) {
    clock.start(0, true, t0);
    clock.audioHeard(500, t0);
    EXPECT_EQ(clock.read(t0 + ms(30)), 530);
    // No report for long: the clock stops.
    EXPECT_EQ(clock.read(t0 + ms(5000)), 500 + PlaybackClock::kMaxExtrapolationMs);
}

TEST_F(PlaybackClockTest, ReportsInBlockStepsGiveAnEvenPace) {
    // The heard time advances in 21 ms device blocks while the clock is read
    // every 8 ms: successive readings stay close to 8 ms apart.
    clock.start(0, true, t0);
    clock.audioHeard(21, t0 + ms(21));
    int previous = clock.read(t0 + ms(21));
    for (int t = 29; t <= 2000; t += 8) {
        clock.audioHeard(t / 21 * 21, t0 + ms(t));
        const int now = clock.read(t0 + ms(t));
        EXPECT_GE(now - previous, 4) << "at " << t;
        EXPECT_LE(now - previous, 12) << "at " << t;
        previous = now;
    }
    EXPECT_NEAR(previous, 2000, 25);
}

TEST_F(PlaybackClockTest, NeverGoesBack) {
    clock.start(0, true, t0);
    clock.audioHeard(500, t0);
    EXPECT_EQ(clock.read(t0 + ms(60)), 560);
    clock.audioHeard(540, t0 + ms(60));  // the device ran a little slower
    EXPECT_EQ(clock.read(t0 + ms(60)), 560);
    EXPECT_LT(clock.read(t0 + ms(90)), 590);
    EXPECT_GE(clock.read(t0 + ms(90)), 560);
}

TEST_F(PlaybackClockTest, AStalledDeviceStopsThePictureSoon) {
    clock.start(0, true, t0);
    clock.audioHeard(20, t0);
    for (int t = 16; t <= 1000; t += 16) clock.audioHeard(20, t0 + ms(t));
    EXPECT_LE(clock.read(t0 + ms(1000)), 20 + PlaybackClock::kSnapMs + 16);
}

TEST_F(PlaybackClockTest, AReportFarAheadIsTakenAtOnce) {
    clock.start(0, true, t0);
    clock.audioHeard(20, t0);
    clock.audioHeard(900, t0 + ms(10));
    EXPECT_EQ(clock.read(t0 + ms(10)), 900);
}

TEST_F(PlaybackClockTest, RestartForgetsTheEarlierRun) {
    clock.start(0, true, t0);
    clock.audioHeard(5000, t0);
    EXPECT_EQ(clock.read(t0), 5000);
    clock.start(1000, false, t0 + ms(10));
    EXPECT_EQ(clock.read(t0 + ms(10)), 1000);
}

struct GridCase {
    double fps;
    int ms;
    int index;
    int frameStart;
    double originMs = 0.0;
};

class FrameGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(FrameGridTest, MapsTimesToFramesAndBack) {
    const FrameGrid grid{GetParam().fps, GetParam().originMs};
    EXPECT_EQ(grid.frameIndex(GetParam().ms), GetParam().index);
    EXPECT_EQ(grid.frameTime(GetParam().index), GetParam().frameStart);
    // The start of a frame lies inside it.
    EXPECT_EQ(grid.frameIndex(grid.frameTime(GetParam().index)), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrameGridTest,
    ::testing::Values(GridCase{25.0, 0, 0, 0}, GridCase{25.0, 39, 0, 0}, GridCase{25.0, 40, 1, 40},
                      GridCase{25.0, 6250, 156, 6240}, GridCase{30000.0 / 1001, 1001, 30, 1001},
                      GridCase{30000.0 / 1001, 1034, 30, 1001},
                      GridCase{30000.0 / 1001, 1035, 31, 1035}, GridCase{30.0, 100, 3, 100},
                      // The picture starts after the movie: a transport stream's
                      // 480 ticks of 90 kHz, and a whole 21 ms.
                      GridCase{30000.0 / 1001, 0, 0, 6, 16.0 / 3},
                      GridCase{30000.0 / 1001, 38, 0, 6, 16.0 / 3},
                      GridCase{30000.0 / 1001, 39, 1, 39, 16.0 / 3},
                      GridCase{30000.0 / 1001, 1006, 29, 973, 16.0 / 3},
                      GridCase{30000.0 / 1001, 1007, 30, 1007, 16.0 / 3},
                      GridCase{25.0, 60, 0, 21, 21.0}, GridCase{25.0, 61, 1, 61, 21.0}));

// Every frame's first whole millisecond lies inside that frame, whatever the
// fraction of a millisecond the picture starts at.
TEST(FrameGridTest, EveryFrameStartLiesInsideItsFrame) {
    for (const double origin : {0.0, 16.0 / 3, 21.0, 40.0 / 3, 0.999}) {
        const FrameGrid grid{30000.0 / 1001, origin};
        for (int index = 0; index < 100000; ++index) {
            const double start = origin + index * 1001.0 / 30.0;
            const int ms = grid.frameTime(index);
            ASSERT_GE(ms, start - 1e-9) << "origin " << origin << " frame " << index;
            ASSERT_LT(ms, start + 1001.0 / 30.0) << "origin " << origin << " frame " << index;
            ASSERT_EQ(grid.frameIndex(ms), index) << "origin " << origin;
        }
    }
}

TEST(FrameGridTest, IntervalRoundsUp) {
    EXPECT_EQ(FrameGrid{25.0}.intervalMs(), 40);
    EXPECT_EQ(FrameGrid{30000.0 / 1001}.intervalMs(), 34);
}
