// The edits of subtitle tracks through the editor: an imported file as one
// undo step, a cue added into free room only, its text and the track's style
// changed and undone.
#include <gtest/gtest.h>

#include "orxt/editor.h"
#include "orxt/subtitle_track.h"

namespace orxt {
namespace {

// Runs subtitle edits through Editor and reads the result back with subtitleCues, so the checks
// see cues in milliseconds and not raw timeline items. The sample cues are shared: the second
// starts at 2000, before the first ends at 2500, which makes an import use two tracks, while the
// first and third alone fit on one with free room from 2500 to 4000. Refused edits are checked as
// well as accepted ones.
const std::vector<SubtitleCue> kCues = {{1000, 2500, QStringLiteral("你好")},
                                        {2000, 3000, QStringLiteral("overlaps")},
                                        {4000, 5000, QStringLiteral("third")}};

TEST(SubtitleEdits, AnImportIsOneStepThatUndoesWhole) {
    Editor editor;
    std::vector<size_t> tracks;
    ASSERT_TRUE(editor.addSubtitles(kCues, QStringLiteral("Subtitles"), {}, &tracks));
    ASSERT_EQ(tracks.size(), 2u);
    // The second track holds just the overlapping cue.
    EXPECT_EQ(subtitleCues(editor.project().track(tracks[1])).size(), 1u);
    EXPECT_EQ(editor.history().count(), 1u);
    ASSERT_TRUE(editor.undo());
    EXPECT_TRUE(editor.project().tracks.empty());
}

TEST(SubtitleEdits, WhatCannotBeImportedIsRefused) {
    Editor editor;
    // Start equals end, so the cue would never be on screen, and the import is refused for it.
    EXPECT_FALSE(editor.addSubtitles({{500, 500, QStringLiteral("no time")}}, "S", {}));
    SubtitleStyle bad;
    bad.sizePx = 0;
    EXPECT_FALSE(editor.addSubtitles(kCues, "S", bad));
    EXPECT_TRUE(editor.project().tracks.empty());
}

TEST(SubtitleEdits, ACueGoesIntoFreeRoomOnly) {
    Editor editor;
    std::vector<size_t> tracks;
    ASSERT_TRUE(editor.addSubtitles({kCues[0], kCues[2]}, "S", {}, &tracks));
    const size_t t = tracks[0];
    EXPECT_TRUE(editor.addCue(t, 2600, 3900, QStringLiteral("between")));
    EXPECT_EQ(subtitleCues(editor.project().track(t))[1],
              (SubtitleCue{2600, 3900, QStringLiteral("between")}));
    EXPECT_TRUE(editor.addCue(t, 9000, 9500, QStringLiteral("past the end")));
    const auto before = subtitleCues(editor.project().track(t));
    // 2000 to 2700 runs into the cue ending at 2500 and the one starting at 2600.
    EXPECT_FALSE(editor.addCue(t, 2000, 2700, QStringLiteral("over a cue")));
    EXPECT_FALSE(editor.addCue(t, 3000, 3000, QStringLiteral("no length")));
    EXPECT_EQ(subtitleCues(editor.project().track(t)), before);
}

TEST(SubtitleEdits, TextAndStyleChangeAndUndo) {
    Editor editor;
    std::vector<size_t> tracks;
    ASSERT_TRUE(editor.addSubtitles({kCues[0]}, "S", {}, &tracks));
    const Track& track = editor.project().track(tracks[0]);
    // The cue starts at 1000 ms, so a gap comes first and the clip is the last item.
    const ClipId cue = std::get<Clip>(track.items.back()).id;
    ASSERT_TRUE(editor.setCueText(cue, QStringLiteral("改过的\nedited")));
    EXPECT_EQ(subtitleCues(editor.project().track(tracks[0]))[0].text,
              QStringLiteral("改过的\nedited"));

    SubtitleStyle style;
    style.sizePx = 60;
    ASSERT_TRUE(editor.setSubtitleStyle(tracks[0], style));
    style.sizePx = 72;  // dragged on in the dialog: the same step
    ASSERT_TRUE(editor.setSubtitleStyle(tracks[0], style));
    EXPECT_EQ(editor.project().track(tracks[0]).style.sizePx, 72);
    ASSERT_TRUE(editor.undo());
    // One undo skips 60 and lands on the default size, because the second style change was merged
    // into the first.
    EXPECT_EQ(editor.project().track(tracks[0]).style.sizePx, SubtitleStyle{}.sizePx);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(subtitleCues(editor.project().track(tracks[0]))[0].text, QStringLiteral("你好"));

    // Size 72 was accepted above, so it is the bottom position that makes this style invalid.
    style.bottomY = 1200;
    EXPECT_FALSE(editor.setSubtitleStyle(tracks[0], style));
    EXPECT_FALSE(editor.setSubtitleStyle(tracks[0] + 5, {}));
    EXPECT_FALSE(editor.setCueText(cue + 1000, QStringLiteral("none")));
}

}  // namespace
}  // namespace orxt
