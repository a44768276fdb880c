// Changes not yet written, applied to whatever the file holds when they are:
// the keys and list entries of other writers stay.

#include "settings_changes.h"

#include <gtest/gtest.h>

#include "mh/setting_list.h"

namespace mh {
namespace {

// Checks how changes held in memory are replayed onto a map that stands for what the file holds at
// that moment. The tests fill a SettingsChanges through set, edit and clearAll, call applyTo on an
// ini::Map and compare the keys; two of them first slide an older set of changes under a newer one
// with keepUnder. The helpers here build the list edits, and their default limit of 10 is longer
// than the lists used, so the bound matters just where a case passes its own. The last test checks
// the line-based list text by itself.
ListEdit putFirst(const std::string& entry, int limit = 10) {
    return ListEdit{ListEdit::Kind::PutFirst, entry, limit};
}
ListEdit remove(const std::string& entry) { return ListEdit{ListEdit::Kind::Remove, entry, 0}; }

// One list edit (or two) on the list that another process left in the file.
struct ListCase {
    const char* name;
    std::string onDisk;
    std::vector<ListEdit> edits;
    std::string expected;
};

class ListMerge : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListMerge, EditsApplyToTheListInTheFile) {
    const ListCase& c = GetParam();
    ini::Map file{{"other", "kept"}};
    // An empty onDisk leaves the key out of the map instead of storing an empty text, so that case
    // makes the edits create the list.
    if (!c.onDisk.empty()) file["recent.files"] = c.onDisk;
    SettingsChanges changes;
    for (const ListEdit& edit : c.edits) changes.edit("recent.files", edit);
    changes.applyTo(file);
    EXPECT_EQ(file["recent.files"], c.expected);
    EXPECT_EQ(file["other"], "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListMerge,
    ::testing::Values(
        ListCase{"NewEntryGoesFirstOverAnotherWritersEntries",
                 "/b.mp4\n/a.mp4",
                 {putFirst("/c.mp4")},
                 "/c.mp4\n/b.mp4\n/a.mp4"},
        ListCase{"AnEntryAlreadyThereMovesFirst",
                 "/b.mp4\n/a.mp4\n/c.mp4",
                 {putFirst("/a.mp4")},
                 "/a.mp4\n/b.mp4\n/c.mp4"},
        ListCase{"TheBoundIsKept",
                 "/b.mp4\n/a.mp4\n/z.mp4",
                 {putFirst("/c.mp4", 3)},
                 "/c.mp4\n/b.mp4\n/a.mp4"},
        ListCase{"DuplicatesInTheFileGo",
                 "/b.mp4\n/b.mp4\n\n/a.mp4",
                 {putFirst("/c.mp4")},
                 "/c.mp4\n/b.mp4\n/a.mp4"},
        ListCase{
            "NoListInTheFileYet", "", {putFirst("/a.mp4"), putFirst("/b.mp4")}, "/b.mp4\n/a.mp4"},
        ListCase{"ARemovedEntryGoesWhereverItIs",
                 "/b.mp4\n/gone.mp4\n/a.mp4",
                 {remove("/gone.mp4")},
                 "/b.mp4\n/a.mp4"},
        ListCase{"EditsApplyInOrder", "/b.mp4", {putFirst("/a.mp4"), remove("/a.mp4")}, "/b.mp4"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(SettingsChangesTest, AValueSetReplacesTheFilesAndLaterEditsApplyToIt) {
    ini::Map file{{"recent.files", "/b.mp4"}, {"volume", "40"}};
    SettingsChanges changes;
    changes.edit("recent.files", putFirst("/a.mp4"));
    // This value replaces both the edit made before it and the file's /b.mp4, so the later edit
    // starts from an empty list.
    changes.set("recent.files", "", false);  // Clear the list
    changes.edit("recent.files", putFirst("/c.mp4"));
    changes.set("volume", "55", false);
    changes.applyTo(file);
    EXPECT_EQ(file["recent.files"], "/c.mp4");
    EXPECT_EQ(file["volume"], "55");
}

TEST(SettingsChangesTest, ADefaultForAKeyNotReadLeavesTheFilesValue) {
    ini::Map file{{"volume", "40"}};
    SettingsChanges changes;
    // True marks a default, which yields to a value in the file: volume stays 40, while language
    // is absent there and gets the default.
    changes.set("volume", "100", true);
    changes.set("language", "en-US.ini", true);
    changes.applyTo(file);
    EXPECT_EQ(file["volume"], "40");
    EXPECT_EQ(file["language"], "en-US.ini");
}

TEST(SettingsChangesTest, ClearDropsTheFilesKeysButNotTheKeysSetAfterIt) {
    ini::Map file{{"a", "1"}, {"b", "2"}};
    SettingsChanges changes;
    changes.set("a", "3", false);
    changes.clearAll();
    changes.set("c", "4", false);
    changes.applyTo(file);
    EXPECT_EQ(file, (ini::Map{{"c", "4"}}));
}

// A write that failed leaves its changes under those made while it ran.
TEST(SettingsChangesTest, ChangesNotWrittenGoUnderTheNewerOnes) {
    SettingsChanges older;
    older.set("volume", "40", false);
    older.set("language", "zh-CN.ini", false);
    older.edit("recent.files", putFirst("/a.mp4"));
    SettingsChanges newer;
    newer.set("volume", "45", false);
    newer.edit("recent.files", putFirst("/b.mp4"));
    // Older list edits run first: /a.mp4 goes before /x.mp4, then /b.mp4 before both. For volume
    // the newer 45 wins, and language comes through because the newer changes don't touch it.
    newer.keepUnder(std::move(older));

    ini::Map file{{"recent.files", "/x.mp4"}};
    newer.applyTo(file);
    EXPECT_EQ(file["volume"], "45");
    EXPECT_EQ(file["language"], "zh-CN.ini");
    EXPECT_EQ(file["recent.files"], "/b.mp4\n/a.mp4\n/x.mp4");
}

TEST(SettingsChangesTest, NothingOlderSurvivesANewerClear) {
    SettingsChanges older;
    older.set("volume", "40", false);
    SettingsChanges newer;
    newer.clearAll();
    // The clear has to cover the older volume=40 taken in after it, as well as the file's own key.
    newer.keepUnder(std::move(older));
    ini::Map file{{"a", "1"}};
    newer.applyTo(file);
    EXPECT_TRUE(file.empty());
}

TEST(SettingListTest, EntriesAreLinesOnceEachWithoutEmptyOnes) {
    EXPECT_EQ(setting_list::entries("/a\n\n/b\n/a\n"), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(setting_list::entries(""), std::vector<std::string>{});
    EXPECT_EQ(setting_list::text({"/a", "/b"}), "/a\n/b");
}

}  // namespace
}  // namespace mh
