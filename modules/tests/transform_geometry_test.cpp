// The monitor's box handles as geometry: which handle is under a point, and
// the transform each drag makes, on a 1000 × 500 frame.
#include "transform_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace trackdesk {
namespace {

constexpr int kW = 1000, kH = 500;

orxt::Transform box(double x, double y, double w, double h, double rotation = 0) {
    orxt::Transform t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.rotation = rotation;
    return t;
}

// A quarter-size box at the bottom right: 500 × 250 frame pixels from (400, 200).
const orxt::Transform kPip = box(0.4, 0.4, 0.5, 0.5);

struct DragCase {
    const char* name;
    orxt::Transform start;
    BoxHandle handle;
    QPointF from, to;
    DragOptions options;
    orxt::Transform expected;
};

class TransformDrag : public testing::TestWithParam<DragCase> {};

TEST_P(TransformDrag, GivesTheTransform) {
    const DragCase& c = GetParam();
    const orxt::Transform t = dragged(c.start, c.handle, c.from, c.to, kW, kH, c.options);
    EXPECT_NEAR(t.x, c.expected.x, 1e-9);
    EXPECT_NEAR(t.y, c.expected.y, 1e-9);
    EXPECT_NEAR(t.width, c.expected.width, 1e-9);
    EXPECT_NEAR(t.height, c.expected.height, 1e-9);
    EXPECT_NEAR(t.rotation, c.expected.rotation, 1e-9);
    EXPECT_EQ(t.opacity, c.start.opacity);
}

const DragCase kDrags[] = {
    {"MoveInside", kPip, BoxHandle::Move, {600, 300}, {500, 350}, {}, box(0.3, 0.5, 0.5, 0.5)},
    {"CornerFree",
     kPip,
     BoxHandle::BottomRight,
     {900, 450},
     {950, 400},
     {},
     box(0.4, 0.4, 0.55, 0.4)},
    // The dragged corner projected on the diagonal: the box keeps 2:1.
    {"CornerWithShiftKeepsTheAspect",
     kPip,
     BoxHandle::TopLeft,
     {400, 200},
     {300, 200},
     {true},
     box(0.32, 0.32, 0.58, 0.58)},
    {"EdgeMovesOneSide",
     kPip,
     BoxHandle::Left,
     {400, 325},
     {450, 500},
     {},
     box(0.45, 0.4, 0.45, 0.5)},
    {"PastTheFixedSideStopsAtTheSmallestBox",
     kPip,
     BoxHandle::Right,
     {900, 325},
     {100, 325},
     {},
     box(0.4, 0.4, 0.004, 0.5)},
    // A box turned a quarter: its "right" edge points down the frame.
    {"ATurnedBoxGrowsAlongItsOwnSide",
     box(0.4, 0.4, 0.5, 0.5, 90),
     BoxHandle::Right,
     {650, 575},
     {650, 675},
     {},
     box(0.35, 0.5, 0.6, 0.5, 90)},
    // From straight above the centre (650, 325) to below its right.
    {"RotateFollowsTheAngleAboutTheCentre",
     kPip,
     BoxHandle::Rotate,
     {650, 100},
     {850, 425},
     {},
     box(0.4, 0.4, 0.5, 0.5, 90 + std::atan2(100, 200) * 180 / M_PI)},
    {"RotateWithShiftInFifteenDegreeSteps",
     kPip,
     BoxHandle::Rotate,
     {650, 100},
     {850, 425},
     {false, true},
     box(0.4, 0.4, 0.5, 0.5, 120)},
    // Across the left of the centre, where the angle goes from -180° to 180°.
    {"RotateTheShortWayRound",
     box(0.4, 0.4, 0.5, 0.5, 170),
     BoxHandle::Rotate,
     {550, 300},
     {550, 350},
     {},
     box(0.4, 0.4, 0.5, 0.5, 170 - 2 * std::atan2(25, 100) * 180 / M_PI)},
};

INSTANTIATE_TEST_SUITE_P(Handles, TransformDrag, testing::ValuesIn(kDrags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransformHandles, AreFoundUnderThePointAndInsideIsAMove) {
    const BoxGeometry g = boxOf(kPip, kW, kH);
    EXPECT_EQ(handleAt(g, {402, 198}, 5, 20), BoxHandle::TopLeft);
    EXPECT_EQ(handleAt(g, {900, 325}, 5, 20), BoxHandle::Right);
    EXPECT_EQ(handleAt(g, {650, 450}, 5, 20), BoxHandle::Bottom);
    EXPECT_EQ(handleAt(g, {650, 181}, 5, 20), BoxHandle::Rotate);
    EXPECT_EQ(handleAt(g, {600, 300}, 5, 20), BoxHandle::Move);
    EXPECT_EQ(handleAt(g, {100, 100}, 5, 20), BoxHandle::None);
    // Turned half a turn, the top-left handle is at the bottom right.
    const BoxGeometry turned = boxOf(box(0.4, 0.4, 0.5, 0.5, 180), kW, kH);
    EXPECT_EQ(handleAt(turned, {900, 450}, 5, 20), BoxHandle::TopLeft);
    EXPECT_EQ(handleAt(turned, {650, 469}, 5, 20), BoxHandle::Rotate);
}

TEST(TransformHandles, AFrameOfNoSizeLeavesTheTransform) {
    EXPECT_EQ(dragged(kPip, BoxHandle::Move, {0, 0}, {10, 10}, 0, 0, {}), kPip);
}

}  // namespace
}  // namespace trackdesk
