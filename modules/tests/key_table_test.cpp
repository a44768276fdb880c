// The key table is the one list of keys: the preview answers each of its keys
// with the listed command, no key means two things, and the README and both
// catalogues list every entry.

#include "key_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include "key_dispatcher.h"
#include "key_map.h"
#include "qt_app_environment.h"

// Holds the key table against the dispatcher that answers the keys and against the text files that
// describe them. The lookup tests call commandFor directly, while the settings test sends key
// events through the owner widget and records which commands run. The README and the catalogues
// are searched as plain text, so changing an action's wording or an id in the table fails here
// until they follow.
ORX_QT_APP_ENVIRONMENT();

namespace {

using orxkeys::KeyCommand;

// A file that can't be opened gives an empty string, so callers assert that the text isn't empty
// before they search it.
QString readSource(const char* relative) {
    QFile f(QStringLiteral(ORX_SOURCE_DIR "/") + QLatin1String(relative));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Splits without trimming: "F|F11" gives "F" and "F11", and a space around the bar would become
// part of the key's text.
QStringList alternatives(const orxkeys::KeyBinding& b) {
    return QString::fromLatin1(b.keys).split('|');
}

// Asks KeyMap itself, so that the tests and the map agree on which entries are not plain keys.
bool isChordOrPointer(const orxkeys::KeyBinding& b) { return orxkeys::KeyMap::isChordOrPointer(b); }

class ScopeKeys : public testing::TestWithParam<orxkeys::KeyScope> {};

TEST_P(ScopeKeys, EveryKeyOfTheScopeRunsItsCommand) {
    QWidget owner;
    trackdesk::KeyDispatcher keys(
        &owner, [](KeyCommand) {}, GetParam());
    // Counts the keys looked up, because a scope without plain keys would otherwise pass with
    // nothing tested.
    int checked = 0;
    for (const orxkeys::KeyBinding& b : orxkeys::kKeyTable) {
        if (b.scope != GetParam() || isChordOrPointer(b)) continue;
        for (const QString& text : alternatives(b)) {
            const QKeySequence sequence =
                QKeySequence::fromString(text, QKeySequence::PortableText);
            // Only the first key of the sequence is looked up below, so an alternative must be a
            // single key press.
            ASSERT_EQ(sequence.count(), 1) << text.toStdString();
            // Key and modifiers share one integer; Ctrl+L is 0x04000000 | 0x4C, and the mask takes
            // the two apart for commandFor.
            const int combined = sequence[0];
            KeyCommand found;
            ASSERT_TRUE(keys.commandFor(
                combined & ~int(Qt::KeyboardModifierMask),
                Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)), &found))
                << text.toStdString();
            EXPECT_EQ(found, b.command) << text.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Scopes, ScopeKeys,
                         testing::Values(orxkeys::KeyScope::Preview, orxkeys::KeyScope::Timeline),
                         [](const testing::TestParamInfo<orxkeys::KeyScope>& info) {
                             // Test names must differ within a suite, so a third scope needs a
                             // name of its own here.
                             return info.param == orxkeys::KeyScope::Preview ? "Preview"
                                                                             : "Timeline";
                         });

// A sign typed with Shift is the sign: "+" comes as Shift and the plus key on
// most keyboards. A letter with Shift is another key.
TEST(KeyTableTest, ASignTypedWithShiftIsTheSign) {
    QWidget owner;
    trackdesk::KeyDispatcher keys(
        &owner, [](KeyCommand) {}, orxkeys::KeyScope::Timeline);
    KeyCommand found;
    ASSERT_TRUE(keys.commandFor(Qt::Key_Plus, Qt::ShiftModifier, &found));
    EXPECT_EQ(found, KeyCommand::ZoomIn);
    // Shift still counts for keys that are not signs: Shift+Delete has its own command, and
    // Shift+S must find none.
    ASSERT_TRUE(keys.commandFor(Qt::Key_Delete, Qt::ShiftModifier, &found));
    EXPECT_EQ(found, KeyCommand::RippleDelete);
    EXPECT_FALSE(keys.commandFor(Qt::Key_S, Qt::ShiftModifier, &found));
    // The preview's keys are not the timeline's.
    EXPECT_FALSE(keys.commandFor(Qt::Key_Space, Qt::NoModifier, &found));
}

// The keys the user gave in the settings, chords included: the pause key held
// makes the shuttle keys step, and a letter freed from pausing does its new job.
TEST(KeyTableTest, ThePreviewAnswersTheKeysOfTheSettings) {
    QWidget owner;
    owner.show();
    QList<KeyCommand> ran;
    trackdesk::KeyDispatcher keys(&owner, [&](KeyCommand c) { ran << c; });
    // Returning false leaves an action on its table key. K can go to mute only because the pause
    // action moves to P in the same settings.
    keys.setKeys(orxkeys::KeyMap([](const std::string& key, std::string* text) {
        if (key == "keys.shuttle_pause")
            *text = "P";
        else if (key == "keys.mute")
            *text = "K";
        else if (key == "keys.shuttle_backward")
            *text = "Shift+J";
        else
            return false;
        return true;
    }));
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // sendEvent delivers before it returns, so the event can live on the stack.
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(&owner, &event);
    };
    send(QEvent::KeyPress, Qt::Key_K);
    send(QEvent::KeyRelease, Qt::Key_K);
    // P stays down over the next two presses, so Shift+J and L step instead of shuttling; once P
    // is released, L shuttles forward again.
    send(QEvent::KeyPress, Qt::Key_P);
    send(QEvent::KeyPress, Qt::Key_J, Qt::ShiftModifier);
    send(QEvent::KeyPress, Qt::Key_L);
    send(QEvent::KeyRelease, Qt::Key_P);
    send(QEvent::KeyPress, Qt::Key_L);
    EXPECT_EQ(ran, (QList<KeyCommand>{KeyCommand::Mute, KeyCommand::ShuttlePause,
                                      KeyCommand::ChordStepBackward, KeyCommand::ChordStepForward,
                                      KeyCommand::ShuttleForward}));
}

// One set spans the whole table, so two scopes may not share a key either.
TEST(KeyTableTest, NoKeyMeansTwoThings) {
    QSet<QString> seen;
    for (const orxkeys::KeyBinding& b : orxkeys::kKeyTable)
        for (const QString& text : alternatives(b)) {
            // Compares Qt's own spelling, so that "Shift+Ctrl+X" and "Ctrl+Shift+X" count as the
            // same key. Chords and pointer entries are compared as written.
            const QString normal =
                isChordOrPointer(b)
                    ? text
                    : QKeySequence::fromString(text).toString(QKeySequence::PortableText);
            if (!isChordOrPointer(b)) {
                EXPECT_FALSE(normal.isEmpty()) << text.toStdString();
            }
            EXPECT_FALSE(seen.contains(normal)) << text.toStdString();
            seen.insert(normal);
        }
}

TEST(KeyTableTest, TheReadmeListsEveryKeyWithItsAction) {
    const QString readme = readSource("README.md");
    ASSERT_FALSE(readme.isEmpty());
    for (const orxkeys::KeyBinding& b : orxkeys::kKeyTable) {
        QStringList cells;
        for (const QString& text : alternatives(b)) cells << '`' + text + '`';
        // The match is exact, spaces included: "F|F11" must appear as `F`, `F11` in the first
        // cell. Passing both texts to one arg() call keeps a percent sign in the first from being
        // taken as a placeholder.
        const QString row = QStringLiteral("| %1 | %2 |")
                                .arg(cells.join(QStringLiteral(", ")), QString::fromUtf8(b.action));
        EXPECT_TRUE(readme.contains(row)) << "missing README row: " << row.toStdString();
    }
}

TEST(KeyTableTest, BothCataloguesNameEveryAction) {
    // The line break in the search text ties each entry to the start of a line, so one that is
    // commented out doesn't count.
    for (const char* catalogue : {"language/en-US.ini", "language/zh-CN.ini"}) {
        const QString text = readSource(catalogue);
        ASSERT_FALSE(text.isEmpty()) << catalogue;
        for (const orxkeys::KeyBinding& b : orxkeys::kKeyTable)
            EXPECT_TRUE(text.contains(QStringLiteral("\nKeys.%1=\"").arg(QLatin1String(b.id))))
                << catalogue << ": Keys." << b.id;
    }
}

}  // namespace
