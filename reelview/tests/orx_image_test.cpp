/*
 * Checks how OrxImage derives its divider from the origin and image widths, what it reports before
 * an origin size is set, and that destroying it releases the pixels of the QImage it was given.
 */
#include "reelview/orx_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct DividerCase {
    int originWidth;
    int imageWidth;
    int divider;
};

class DividerTest : public ::testing::TestWithParam<DividerCase> {};

TEST_P(DividerTest, IsTheRoundedReduction) {
    const DividerCase& c = GetParam();
    // OrxImage takes over the QImage, so the test does not delete it.
    OrxImage image(new QImage(c.imageWidth, 10, QImage::Format_RGBA8888));
    image.setOriginSize(c.originWidth, 20);
    EXPECT_EQ(image.divider(), c.divider);
    EXPECT_EQ(image.originWidth(), c.originWidth);
    EXPECT_EQ(image.originHeight(), 20);
}

// 960 / 640 is 1.5 and rounds up to 2.
INSTANTIATE_TEST_SUITE_P(Reduction, DividerTest,
                         ::testing::Values(DividerCase{960, 480, 2}, DividerCase{960, 640, 2},
                                           DividerCase{960, 960, 1}, DividerCase{1920, 480, 4}));

TEST(OrxImageTest, FreshImageHasNoOriginSize) {
    OrxImage image(new QImage(4, 4, QImage::Format_RGBA8888));
    EXPECT_EQ(image.originWidth(), -1);
    EXPECT_EQ(image.originHeight(), -1);
    EXPECT_EQ(image.divider(), 1);
}

TEST(OrxImageTest, DestroyingTheImageFreesAMallocBuffer) {
    // LeakSanitizer reports the buffer if the cleanup does not run.
    void* buffer = std::malloc(16 * 8 * 4);
    // 16 pixels of 4 bytes make the line size 64.
    auto* qimage = new QImage(static_cast<uchar*>(buffer), 16, 8, 64, QImage::Format_RGBA8888,
                              orxa::imgCleanup, buffer);
    { OrxImage image(qimage); }
    // The cleanup must also accept null.
    orxa::imgCleanup(nullptr);
}

}  // namespace
