// The keys in effect: the key table with the user's changes from the
// settings, where a change that names no key or gives a key two actions is
// not taken (the action keeps its key) and is said.

#include "key_map.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace {

using orxkeys::KeyCommand;
using orxkeys::KeyMap;

struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    KeyCommand command;
    const char* keys;  // what the command answers to, '|' between alternatives
    int problems;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

QString keysOf(const KeyMap& map, KeyCommand command) {
    QStringList out;
    for (const QKeySequence& k : map.keys(command)) out << k.toString(QKeySequence::PortableText);
    return out.join('|');
}

class KeyMapTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyMapTest, TakesTheUsersKeysUnlessTheyClash) {
    const Case& c = GetParam();
    const KeyMap map([&](const std::string& key, std::string* text) {
        const auto it = c.settings.find(key);
        if (it == c.settings.end()) return false;
        *text = it->second;
        return true;
    });
    EXPECT_EQ(keysOf(map, c.command).toStdString(), c.keys);
    EXPECT_EQ(map.problems().size(), c.problems) << map.problems().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, KeyMapTest,
    ::testing::Values(
        Case{"TableAlone", {}, KeyCommand::Fullscreen, "F|F11", 0},
        Case{"OneKeyChanged", {{"keys.loop", "Ctrl+Shift+X"}}, KeyCommand::Loop, "Ctrl+Shift+X", 0},
        Case{"Alternatives",
             {{"keys.step_forward", "N | Right"}},
             KeyCommand::StepForward,
             "N|Right",
             0},
        Case{"EmptyKeepsTheTable", {{"keys.loop", ""}}, KeyCommand::Loop, "Ctrl+L", 0},
        Case{"NoKey", {{"keys.loop", "Ctrl+Bogus"}}, KeyCommand::Loop, "Ctrl+L", 1},
        Case{"ModifierAlone", {{"keys.loop", "Ctrl+"}}, KeyCommand::Loop, "Ctrl+L", 1},
        Case{"TwoKeysInARow", {{"keys.loop", "Ctrl+X, Ctrl+C"}}, KeyCommand::Loop, "Ctrl+L", 1},
        // A table key of another action: the change gives way, the other keeps it.
        Case{"OnAnotherActionsKey", {{"keys.mute", "Space"}}, KeyCommand::Mute, "M", 1},
        Case{"TheOtherKeepsIt", {{"keys.mute", "Space"}}, KeyCommand::PlayPause, "Space", 1},
        // Two changes on one key: both give way.
        Case{"TwoChangesOnOneKey",
             {{"keys.mute", "Ctrl+M"}, {"keys.loop", "Ctrl+M"}},
             KeyCommand::Loop,
             "Ctrl+L",
             2},
        // Swapping two keys clashes with nothing.
        Case{"Swapped",
             {{"keys.mute", "Ctrl+L"}, {"keys.loop", "M"}},
             KeyCommand::Mute,
             "Ctrl+L",
             0},
        // Chords and the wheel are no keys.
        Case{"Chord", {{"keys.chord_back", "Ctrl+J"}}, KeyCommand::ChordStepBackward, "", 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(KeyMapTest, ThePreviewAndTheWindowFindTheirOwnCommands) {
    const KeyMap map;
    KeyCommand found;
    ASSERT_TRUE(map.commandFor(QKeySequence(Qt::Key_Space), orxkeys::KeyScope::Preview, &found));
    EXPECT_EQ(found, KeyCommand::PlayPause);
    EXPECT_FALSE(map.commandFor(QKeySequence(Qt::Key_F11), orxkeys::KeyScope::Preview, &found));
    ASSERT_TRUE(map.commandFor(QKeySequence(Qt::Key_F11), orxkeys::KeyScope::Window, &found));
    EXPECT_EQ(found, KeyCommand::Fullscreen);
}

}  // namespace
