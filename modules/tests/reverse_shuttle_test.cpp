// The J shuttle steps back one exact frame at a time and never asks for the
// next before the last is on screen.

#include "reverse_shuttle.h"

#include <gtest/gtest.h>

#include <vector>

#include "event_wait.h"
#include "qt_app_environment.h"

ORX_QT_APP_ENVIRONMENT();

namespace {

using trackdesk::FrameGrid;
using trackdesk::ReverseShuttle;

// 100 fps, so a run to the start takes little time.
const FrameGrid kGrid{100.0, 0.0};

struct Shuttle {
    std::vector<int> asked;
    std::vector<int> moved;
    bool reachedStart = false;
    ReverseShuttle shuttle{kGrid, [this](int ms) { asked.push_back(ms); }};
    Shuttle() {
        QObject::connect(&shuttle, &ReverseShuttle::moved, [this](int ms) { moved.push_back(ms); });
        QObject::connect(&shuttle, &ReverseShuttle::reachedStart, [this] { reachedStart = true; });
    }
    // Answers each request as a decoder would, until the shuttle stops.
    void showEachAskedFrame() {
        size_t answered = 0;
        waitFor([&] {
            while (answered < asked.size()) shuttle.frameShown(asked[answered++]);
            return !shuttle.running();
        });
    }
};

TEST(ReverseShuttleTest, StepsBackEveryFrameToTheStartAndStops) {
    Shuttle s;
    s.shuttle.start(kGrid.frameTime(20) + 3, 4);
    s.showEachAskedFrame();
    std::vector<int> expected;
    for (int i = 19; i >= 0; --i) expected.push_back(kGrid.frameTime(i));
    EXPECT_EQ(s.asked, expected);
    EXPECT_EQ(s.moved, expected);
    EXPECT_TRUE(s.reachedStart);
    EXPECT_EQ(s.shuttle.speed(), 0);
}

TEST(ReverseShuttleTest, WaitsForTheFrameOnScreenBeforeTheNextStep) {
    Shuttle s;
    s.shuttle.start(kGrid.frameTime(50), 4);
    ASSERT_EQ(s.asked.size(), 1u);
    // A slow decoder: nothing more is asked for while the frame is not shown,
    // and an answer to some other request does not count.
    s.shuttle.frameShown(kGrid.frameTime(10));
    EXPECT_FALSE(waitFor([&] { return s.asked.size() > 1; }, 200));
    s.shuttle.frameShown(s.asked.back());
    EXPECT_TRUE(waitFor([&] { return s.asked.size() == 2; }));
    EXPECT_EQ(s.asked.back(), kGrid.frameTime(48));
}

TEST(ReverseShuttleTest, StartingAgainWhileRunningChangesOnlyTheSpeed) {
    Shuttle s;
    s.shuttle.start(kGrid.frameTime(50), 1);
    s.shuttle.start(kGrid.frameTime(10), 2);
    EXPECT_EQ(s.asked, std::vector<int>{kGrid.frameTime(49)});
    EXPECT_EQ(s.shuttle.speed(), 2);
}

TEST(ReverseShuttleTest, AStoppedShuttleIgnoresLateFrames) {
    Shuttle s;
    s.shuttle.start(kGrid.frameTime(50), 4);
    s.shuttle.stop();
    s.shuttle.frameShown(s.asked.back());
    EXPECT_FALSE(waitFor([&] { return s.asked.size() > 1; }, 200));
    EXPECT_FALSE(s.reachedStart);
}

TEST(ReverseShuttleTest, FromTheFirstFrameItStopsAtOnce) {
    Shuttle s;
    s.shuttle.start(kGrid.frameTime(0), 1);
    EXPECT_TRUE(s.asked.empty());
    EXPECT_TRUE(s.reachedStart);
    EXPECT_FALSE(s.shuttle.running());
}

}  // namespace
