// A wipe's edge at a few points of its way, for each direction: the incoming
// picture covers exactly the part of the frame the edge has passed, from the
// side it starts at, and the outgoing one the rest.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "compositor.h"

namespace {

// At 40 by 20 each edge below falls between whole pixels: a quarter of the way is 10 columns or 5
// rows, so no pixel is expected to hold a mix.
constexpr int kWidth = 40;
constexpr int kHeight = 20;
// qRgb gives alpha 255, so premultiplying leaves both colours as they are and they can be compared
// exactly.
const QRgb kOutgoing = qRgb(200, 0, 0);
const QRgb kIncoming = qRgb(0, 0, 200);

struct WipeCase {
    const char* name;
    orxt::WipeDirection direction;
    double progress;
    // A null QRect contains no point, so the cases at progress 0 expect the outgoing picture
    // everywhere.
    QRect incoming;  // where the incoming picture shows
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const WipeCase& c, std::ostream* os) { *os << c.name; }

class WipeEdge : public testing::TestWithParam<WipeCase> {};

// Source and target are the same rectangle, so the picture is drawn one to one and fills the
// frame.
void drawSolid(orxr::Compositor& compositor, QRgb colour) {
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    orxr::Placement whole;
    whole.source = QRectF(picture.rect());
    whole.target = QRectF(picture.rect());
    compositor.drawImage(picture, whole);
}

TEST_P(WipeEdge, TheIncomingPictureCoversWhatTheEdgeHasPassed) {
    const WipeCase& c = GetParam();
    orxr::Compositor compositor;
    ASSERT_TRUE(compositor.begin(kWidth, kHeight, orxr::VideoInfo{}).ok());
    // The chosen target holds for the draws after it, so each setTarget has to precede its own
    // drawSolid, and both layers have to be drawn before mix.
    compositor.setTarget(orxr::Compositor::Target::Outgoing);
    drawSolid(compositor, kOutgoing);
    compositor.setTarget(orxr::Compositor::Target::Incoming);
    drawSolid(compositor, kIncoming);
    compositor.mix(orxt::TransitionKind::Wipe, c.progress, c.direction);
    const QImage& canvas = compositor.canvas();
    // Wrong pixels are counted, so a misplaced edge gives one failure with its extent instead of
    // up to 800 messages.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb expected = c.incoming.contains(x, y) ? kIncoming : kOutgoing;
            if (canvas.pixel(x, y) != expected) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

using orxt::WipeDirection;
// Progress counts from the side the edge starts at: BottomThreeQuarters has passed 0.75 × 20 = 15
// rows from the bottom, so its rectangle begins at row 5.
INSTANTIATE_TEST_SUITE_P(
    Directions, WipeEdge,
    testing::Values(
        WipeCase{"LeftStart", WipeDirection::LeftToRight, 0.0, QRect()},
        WipeCase{"LeftQuarter", WipeDirection::LeftToRight, 0.25, QRect(0, 0, 10, 20)},
        WipeCase{"LeftEnd", WipeDirection::LeftToRight, 1.0, QRect(0, 0, 40, 20)},
        WipeCase{"RightQuarter", WipeDirection::RightToLeft, 0.25, QRect(30, 0, 10, 20)},
        WipeCase{"RightHalf", WipeDirection::RightToLeft, 0.5, QRect(20, 0, 20, 20)},
        WipeCase{"RightEnd", WipeDirection::RightToLeft, 1.0, QRect(0, 0, 40, 20)},
        WipeCase{"TopStart", WipeDirection::TopToBottom, 0.0, QRect()},
        WipeCase{"TopQuarter", WipeDirection::TopToBottom, 0.25, QRect(0, 0, 40, 5)},
        WipeCase{"TopHalf", WipeDirection::TopToBottom, 0.5, QRect(0, 0, 40, 10)},
        WipeCase{"BottomQuarter", WipeDirection::BottomToTop, 0.25, QRect(0, 15, 40, 5)},
        WipeCase{"BottomThreeQuarters", WipeDirection::BottomToTop, 0.75, QRect(0, 5, 40, 15)},
        WipeCase{"BottomEnd", WipeDirection::BottomToTop, 1.0, QRect(0, 0, 40, 20)}),
    [](const testing::TestParamInfo<WipeCase>& info) { return std::string(info.param.name); });

}  // namespace
