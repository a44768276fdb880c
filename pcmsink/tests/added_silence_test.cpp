// The device's position told in the caller's bytes, around the silence the
// fill thread adds: before, inside and after runs of it.
#include "added_silence.h"

#include <gtest/gtest.h>

namespace {

// The stream: 100 bytes of silence, 300 of the caller's, 50 + 50 of silence
// (one run), 200 of the caller's.
void handStream(orxa::AddedSilence& s) {
    s.handing(100, true);
    s.handing(300, false);
    s.handing(50, true);
    s.handing(50, true);
    s.handing(200, false);
}

struct Case {
    int64_t played;
    int64_t callers;
};

class AddedSilenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(AddedSilenceTest, CountsOnlyTheCallersBytes) {
    orxa::AddedSilence s;
    handStream(s);
    EXPECT_EQ(s.callers_bytes(GetParam().played), GetParam().callers);
}

INSTANTIATE_TEST_SUITE_P(Positions, AddedSilenceTest,
                         ::testing::Values(Case{0, 0}, Case{60, 0}, Case{100, 0}, Case{101, 1},
                                           Case{400, 300}, Case{450, 300}, Case{500, 300},
                                           Case{650, 450}, Case{700, 500}));

// Asked again and again as the device plays (runs already heard are dropped
// as they go), and from scratch after a clear.
TEST(AddedSilenceTest, FollowsAPositionThatMovesOnAndStartsAgainAfterAClear) {
    orxa::AddedSilence s;
    handStream(s);
    const Case steps[] = {{50, 0}, {150, 50}, {420, 300}, {460, 300}, {520, 320}, {700, 500}};
    for (const Case& step : steps)
        EXPECT_EQ(s.callers_bytes(step.played), step.callers) << step.played;
    s.clear();
    s.handing(10, false);
    s.handing(10, true);
    EXPECT_EQ(s.callers_bytes(20), 10);
}

}  // namespace
