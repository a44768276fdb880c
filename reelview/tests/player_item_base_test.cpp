// Geometry of the movie item: bounding and clip rectangles, fitting and centring.

#include "reelview/player_item_base.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QPainter>

#include "support/test_env.h"

namespace {

// The smallest concrete item: paint draws nothing, and the protected size members are opened to
// the tests.
class GeometryItem : public PlayerItemBase {
public:
    GeometryItem() : PlayerItemBase(nullptr) {}
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    // The size after fitting, in the parent's units. It is kept apart from boundingRect, which
    // stays in unscaled item units.
    QSizeF shown() const { return QSizeF(shownWidth_, shownHeight_); }
    void setNatural(int w, int h) { setMovieSize(w, h); }
};

// As in the movie item's tests, the scene takes ownership of the item.
class PlayerItemBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        rvtest::ensureApp();
        item_ = new GeometryItem;
        scene_.addItem(item_);
    }
    QGraphicsScene scene_;
    GeometryItem* item_ = nullptr;
};

TEST_F(PlayerItemBaseTest, FreshItemCoversItsNaturalSize) {
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(item_->clipRect(), QRect(0, 0, 100, 100));
    // QRect::right() is left + width - 1, so a width of 100 starting at 0 ends at 99.
    EXPECT_EQ(item_->clipRect().right(), 99);
    EXPECT_FALSE(item_->isMvClipped());
}

// Inputs of one fitting (clip, clipMode, target) followed by the expected shown size, position and
// scale factors. A null clip stands for the whole 100 x 100 item.
struct FitCase {
    const char* name;
    QRect clip;
    bool clipMode;
    QSizeF target;
    QSizeF shown;
    QPointF pos;
    double sx, sy;
};

class FitTest : public PlayerItemBaseTest, public ::testing::WithParamInterface<FitCase> {};

// The item's position is its top left corner, so centring on the parent's origin puts it at minus
// half the shown size.
TEST_P(FitTest, ScalesAndCentresOnTheParentOrigin) {
    const FitCase& c = GetParam();
    item_->updateClipRect(c.clip, c.clipMode);
    item_->scaleToSize(c.target);
    EXPECT_EQ(item_->shown(), c.shown);
    EXPECT_EQ(item_->pos(), c.pos);
    EXPECT_DOUBLE_EQ(item_->transform().m11(), c.sx);
    EXPECT_DOUBLE_EQ(item_->transform().m22(), c.sy);
    // What the scene shows is the shown rectangle centred on the origin.
    const QRectF shownRect(-c.shown.width() / 2, -c.shown.height() / 2, c.shown.width(),
                           c.shown.height());
    // The scene rectangle combines position, transform and bounds, so it catches an error in how
    // the three work together even if each looks right alone.
    EXPECT_EQ(item_->sceneBoundingRect(), shownRect);
}

// With clipMode true the smaller ratio serves both axes: a 50 x 20 clip in 200 x 200 allows 4 and
// 10, takes 4 and shows 200 x 80. With false each axis uses its own ratio and fills the target.
// The offset case shows that the clip's corner does not affect the position.
INSTANTIATE_TEST_SUITE_P(
    Geometry, FitTest,
    ::testing::Values(
        FitCase{
            "clip_uniform", QRect(0, 0, 50, 20), true, {200, 200}, {200, 80}, {-100, -40}, 4, 4},
        FitCase{"clip_stretch",
                QRect(0, 0, 50, 20),
                false,
                {200, 200},
                {200, 200},
                {-100, -100},
                4,
                10},
        FitCase{"clip_offset_uniform",
                QRect(10, 30, 50, 20),
                true,
                {100, 400},
                {100, 40},
                {-50, -20},
                2,
                2},
        FitCase{"whole_uniform", QRect(), true, {300, 200}, {200, 200}, {-100, -100}, 2, 2},
        FitCase{"whole_stretch", QRect(), false, {300, 200}, {300, 200}, {-150, -100}, 3, 2}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerItemBaseTest, ClipRectangleSetsBoundsAndIsInclusive) {
    // A QRect built from two points includes both corners: 299 - 100 + 1 = 200 wide and 149 - 50 +
    // 1 = 100 high. The bounds still start at 0, 0, while clipRect keeps the offset.
    item_->updateClipRect(QRect(QPoint(100, 50), QPoint(299, 149)), true);
    EXPECT_TRUE(item_->isMvClipped());
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(item_->clipRect(), QRect(100, 50, 200, 100));
}

TEST_F(PlayerItemBaseTest, NullClipReturnsToTheNaturalSizeAndFitsAgain) {
    item_->setNatural(640, 360);
    item_->setClipMode(true);
    item_->setClipRect(QRect(0, 0, 50, 20));
    item_->scaleToSize(QSizeF(200, 200));
    // No scaleToSize follows, so clearing the clip has to refit by itself. The ratios are 200/640
    // = 0.3125 and 200/360 = 0.556; the smaller gives 200 x 112.5.
    item_->setClipRect(QRect());
    EXPECT_FALSE(item_->isMvClipped());
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 640, 360));
    EXPECT_EQ(item_->clipRect(), QRect(0, 0, 640, 360));
    // Refitted to the remembered target: 640x360 into 200x200 uniformly.
    EXPECT_DOUBLE_EQ(item_->transform().m11(), 200.0 / 640);
    EXPECT_EQ(item_->shown(), QSizeF(200, 112.5));
    EXPECT_EQ(item_->sceneBoundingRect(), QRectF(-100, -56.25, 200, 112.5));
}

// Until scaleToSize has given a target there is nothing to fit into, so a clip changes only the
// bounds, and the item is neither scaled nor centred.
TEST_F(PlayerItemBaseTest, ClipBeforeAnyTargetSizeLeavesTheItemUnscaled) {
    item_->updateClipRect(QRect(0, 0, 50, 20), true);
    EXPECT_TRUE(item_->transform().isIdentity());
    EXPECT_EQ(item_->sceneBoundingRect(), QRectF(0, 0, 50, 20));
}

TEST_F(PlayerItemBaseTest, ClipModeChangeKeepsTheClipRectangle) {
    item_->updateClipRect(QRect(0, 0, 50, 20), false);
    item_->scaleToSize(QSizeF(200, 200));
    // The mode change alone refits to the remembered target: the factors go from 4 and 10 to 4 and
    // 4, so the height falls from 200 to 80.
    item_->setClipMode(true);
    EXPECT_EQ(item_->clipRect(), QRect(0, 0, 50, 20));
    EXPECT_EQ(item_->shown(), QSizeF(200, 80));
}

// scale multiplies into the current transform, 2 x 2 = 4, while scaleToSize replaces it: 100/100
// gives 1, not 4.
TEST_F(PlayerItemBaseTest, ScaleCombinesWithTheCurrentTransform) {
    item_->scale(2, 2);
    item_->scale(2, 2);
    EXPECT_DOUBLE_EQ(item_->transform().m11(), 4);
    EXPECT_DOUBLE_EQ(item_->transform().m22(), 4);
    item_->setClipMode(false);
    item_->scaleToSize(QSizeF(100, 100));
    EXPECT_DOUBLE_EQ(item_->transform().m11(), 1);
}

}  // namespace
