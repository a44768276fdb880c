/*
 * Tests the undo history through the edits of Editor, not on its own. The fixture prepares a
 * project with three clips and saves its bytes, and the tests count steps, move through them and
 * compare. Trims of one edge merge into one step until endDrag is called.
 */
#include "orxt/command_stack.h"

#include <gtest/gtest.h>

#include "test_media.h"

namespace orxt {
namespace {

using test::movie;
using test::saved;

class History : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.addClips({movie("a.mp4", 10), movie("b.mp4", 10)}));
        // Both ids are taken before the split; `first` is not touched by it, which leaves its
        // edges free for the trims.
        first = test::clipsOn(editor.project(), 0).at(0);
        second = test::clipsOn(editor.project(), 0).at(1);
        ASSERT_TRUE(editor.split(second, 400));
        added = saved(editor.project());
    }
    Editor editor;
    ClipId first = 0, second = 0;
    QByteArray added;
};

TEST_F(History, ADragOfManyStepsIsOneUndoStep) {
    const size_t steps = editor.history().count();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(editor.trimOut(first, -1));
    // Ten trims add one step. The trim after endDrag adds a second, so two undos must lead back to
    // the saved bytes.
    EXPECT_EQ(editor.history().count(), steps + 1);
    editor.endDrag();
    ASSERT_TRUE(editor.trimOut(first, -1));
    EXPECT_EQ(editor.history().count(), steps + 2);
    ASSERT_TRUE(editor.undo());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(saved(editor.project()), added);
}

TEST_F(History, DragsOfTwoEdgesDoNotMerge) {
    // No endDrag between the two: the change of edge alone must start a new step.
    const size_t steps = editor.history().count();
    ASSERT_TRUE(editor.trimOut(first, -2));
    ASSERT_TRUE(editor.trimIn(first, 2));
    EXPECT_EQ(editor.history().count(), steps + 2);
}

TEST_F(History, CleanMarkFollowsUndoAndRedo) {
    editor.history().setClean();
    EXPECT_TRUE(editor.history().isClean());
    ASSERT_TRUE(editor.lift({first}));
    EXPECT_FALSE(editor.history().isClean());
    ASSERT_TRUE(editor.undo());
    EXPECT_TRUE(editor.history().isClean());
    ASSERT_TRUE(editor.redo());
    EXPECT_FALSE(editor.history().isClean());
}

TEST_F(History, ANewEditAfterUndoDropsTheRedoStepsAndTheirCleanMark) {
    ASSERT_TRUE(editor.lift({first}));
    // The mark sits on the lift, which the new edit throws away. The history is then as long as
    // when it was marked, so comparing positions alone would wrongly report clean.
    editor.history().setClean();
    ASSERT_TRUE(editor.undo());
    ASSERT_TRUE(editor.rippleDelete({second}));
    EXPECT_FALSE(editor.history().canRedo());
    EXPECT_FALSE(editor.history().isClean());
    EXPECT_EQ(editor.history().undoText(), QStringLiteral("Ripple delete"));
}

TEST_F(History, SavingInTheMiddleOfADragIsNotCleanOnceTheDragGoesOn) {
    ASSERT_TRUE(editor.trimOut(first, -1));
    editor.history().setClean();
    // This trim merges into the marked step, so the step count does not show that the project has
    // changed.
    ASSERT_TRUE(editor.trimOut(first, -1));
    EXPECT_FALSE(editor.history().isClean());
}

TEST_F(History, AFailedEditLeavesProjectAndHistoryAlone) {
    const size_t steps = editor.history().count();
    EXPECT_FALSE(editor.trimIn(first, -1));  // nothing before the source's start
    EXPECT_FALSE(editor.trimOut(first, 1));  // the next clip sits right after it
    EXPECT_FALSE(editor.split(first, 0));
    EXPECT_FALSE(editor.lift({9999}));
    EXPECT_EQ(editor.history().count(), steps);
    EXPECT_EQ(saved(editor.project()), added);
}

TEST_F(History, UndoIsUnlimited) {
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(editor.trimOut(first, -1));
        // Without endDrag the trims would merge; with it the loop makes 4000 steps. Trimming back
        // by 1 works because the trim before made room.
        editor.endDrag();
        ASSERT_TRUE(editor.trimOut(first, 1));
        editor.endDrag();
    }
    // Runs until undo fails, which takes back the fixture's own edits too and leaves no tracks.
    while (editor.undo()) {
    }
    EXPECT_EQ(editor.history().index(), 0u);
    EXPECT_TRUE(editor.project().tracks.empty());
}

}  // namespace
}  // namespace orxt
