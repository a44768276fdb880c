// Where a source can be cut without encoding: the first frame of each group
// of pictures, at the source's rate, and a cut on those frames copies all.

#include "encode/cut_points.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "encode/lossless_cut.h"
#include "test_media.h"

namespace {

using namespace orxa::encode;

// Checks findCutPoints on sample movies with a fixed group length, against a list counted up from
// frame 0, then hands listed frames to losslessCut as range ends and expects no re-encoded frame.
// A source that cannot be cut must give a status with its reason and an empty list. Movies come
// from the folder in ORX_MEDIA_DIR, or from "media" under the working directory when that is
// unset.
std::string media(std::string const& name) {
    char const* dir = std::getenv("ORX_MEDIA_DIR");
    return std::string(dir ? dir : "media") + "/" + name;
}

struct PointsCase {
    char const* source;
    int64_t gop;
    int64_t frames;
    int64_t rateNum;
    int64_t rateDen;
};

class CutPointsTest : public testing::TestWithParam<PointsCase> {};

TEST_P(CutPointsTest, AreTheFirstFrameOfEveryGroup) {
    PointsCase const c = GetParam();
    CutPoints points;
    Status const s = findCutPoints(media(c.source), &points);
    ASSERT_TRUE(s.ok()) << s.message;
    std::vector<int64_t> expected;
    // 150 frames in groups of 30 give 0, 30, 60, 90 and 120; the end, 150, is not a cut point.
    for (int64_t f = 0; f < c.frames; f += c.gop) expected.push_back(f);
    EXPECT_EQ(points.frames, expected);
    EXPECT_EQ(points.frameCount, c.frames);
    // Cross-multiplied, so equal rates in different terms agree: 50/2 and 25/1 both give 50.
    EXPECT_EQ(points.rateNum * c.rateDen, c.rateNum * points.rateDen);
}

INSTANTIATE_TEST_SUITE_P(Sources, CutPointsTest,
                         testing::Values(PointsCase{"cut_gop25.mp4", 25, 150, 25, 1},
                                         PointsCase{"cut_gop30_2997.mkv", 30, 150, 30000, 1001},
                                         PointsCase{"cut_gop20_10bit.mp4", 20, 100, 25, 1}),
                         [](testing::TestParamInfo<PointsCase> const& info) {
                             return encode_test::testName(info.param.source);
                         });

TEST(CutPointsTest, ACutFromOneToAnotherEncodesNothing) {
    CutPoints points;
    ASSERT_TRUE(findCutPoints(media("cut_gop30_2997.mkv"), &points).ok());
    ASSERT_GE(points.frames.size(), 4u);
    encode_test::TempDir dir;
    CutSpec spec;
    spec.source = media("cut_gop30_2997.mkv");
    spec.path = dir.file("cut.mkv");
    spec.ranges = {{points.frames[1], points.frames[3]}, {points.frames[0], points.frames[1]}};
    CutReport report;
    ASSERT_TRUE(losslessCut(spec, &report).ok());
    EXPECT_EQ(report.encodedFrames, 0);
    // (90 - 30) + (30 - 0) = 90 copied frames, which equals frames[3] because the first cut point
    // is 0.
    EXPECT_EQ(report.copiedFrames, points.frames[3]);
}

TEST(CutPointsTest, ASourceTheCutCannotTakeSaysWhy) {
    CutPoints points;
    Status const s = findCutPoints(media("vp9.webm"), &points);
    EXPECT_EQ(s.code, StatusCode::CannotCutLosslessly);
    EXPECT_NE(s.message.find("not H.264"), std::string::npos) << s.message;
    EXPECT_TRUE(points.frames.empty());
}

}  // namespace
