#include "orxt/snapping.h"

#include <gtest/gtest.h>

#include "test_media.h"

namespace orxt {
namespace {

TEST(Snapping, PullsOntoTheNearestCutOrThePlayhead) {
    Editor editor;
    ASSERT_TRUE(
        editor.addClips({test::movie("a.mp4", 4, {25, 1}), test::movie("b.mp4", 4, {25, 1})}));
    const Project& p = editor.project();
    EXPECT_EQ(snapFrame(p, 97, {}), 100);  // the cut between a and b
    EXPECT_EQ(snapFrame(p, 94, {}), 94);   // beyond the tolerance
    EXPECT_EQ(snapFrame(p, 150, {5, 152}), 152);
    EXPECT_EQ(snapFrame(p, 198, {}), 200);  // the end
    // A dragged clip snaps by its start or its end, not to its own edges.
    const ClipId b = test::clipsOn(p, 0).at(1);
    SnapOptions drag{5, 250, b};
    EXPECT_EQ(snapClipStart(p, 102, 100, drag), 100);  // its start onto a's end
    EXPECT_EQ(snapClipStart(p, 148, 100, drag), 150);  // its end onto the playhead
    EXPECT_EQ(snapClipStart(p, 130, 100, drag), 130);
}

}  // namespace
}  // namespace orxt
