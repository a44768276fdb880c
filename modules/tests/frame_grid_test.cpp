// Frame arithmetic against the rates movies really have: every frame's first
// whole millisecond must lie in that frame, and the millisecond before it in
// the frame before, for hours of frames, or a step lands on a neighbour.

#include "frame_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

using trackdesk::FrameGrid;
using trackdesk::movieGrid;

class FrameGridTest : public ::testing::TestWithParam<std::tuple<double, double>> {};

TEST_P(FrameGridTest, EachFrameTimeLiesInItsFrameForThreeHours) {
    const auto [fps, originMs] = GetParam();
    const FrameGrid grid = movieGrid(fps, originMs);
    const int frames = static_cast<int>(3 * 3600 * fps);
    for (int i = 0; i < frames; ++i) {
        const int ms = grid.frameTime(i);
        ASSERT_EQ(grid.frameIndex(ms), i) << "frame " << i << " at " << ms << " ms";
        ASSERT_GE(ms, originMs + i * 1000.0 / fps - 1e-3) << "frame " << i;
        if (i > 0) {
            ASSERT_EQ(grid.frameIndex(ms - 1), i - 1) << "before frame " << i;
        }
    }
}

TEST_P(FrameGridTest, TimesBeforeTheFirstFrameBelongToIt) {
    const auto [fps, originMs] = GetParam();
    const FrameGrid grid = movieGrid(fps, originMs);
    EXPECT_EQ(grid.frameIndex(0), 0);
    EXPECT_EQ(grid.frameIndex(-500), 0);
    EXPECT_EQ(grid.frameIndex(grid.frameTime(0)), 0);
}

TEST_P(FrameGridTest, TheIntervalCoversAFrame) {
    const auto [fps, originMs] = GetParam();
    const FrameGrid grid = movieGrid(fps, originMs);
    // Waiting one interval from a frame's start always reaches the next frame.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(grid.frameIndex(grid.frameTime(i) + grid.intervalMs()), i + 1) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameGridTest,
                         ::testing::Combine(::testing::Values(24000.0 / 1001, 24.0, 25.0,
                                                              30000.0 / 1001, 30.0, 50.0,
                                                              60000.0 / 1001, 60.0, 120.0),
                                            ::testing::Values(0.0, 0.5, 23.3, 1400.0)));

TEST(MovieGridTest, ImplausibleRatesAndOriginsFallBack) {
    for (const double fps : {0.0, -25.0, 0.4, 1000.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(movieGrid(fps, 0.0).fps, 25.0) << fps;
    EXPECT_EQ(movieGrid(25.0, -40.0).originMs, 0.0);
    EXPECT_EQ(movieGrid(25.0, std::numeric_limits<double>::quiet_NaN()).originMs, 0.0);
}

}  // namespace
