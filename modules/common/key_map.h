#pragma once
// The keys in effect: the key table's (key_table.h), each of which the user
// may change in the settings file as "keys.<id>=Ctrl+Shift+X" (alternatives
// separated by '|', in Qt's portable text). A change that names no key, or
// that would give one key two actions, is not taken: the action keeps its
// key from the table, and problems() says why, for the log. Chords ("K+J")
// and the wheel are not keys and keep their table entry.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "key_table.h"

namespace orxkeys {

class KeyMap {
public:
    // The text of a setting, or false when the settings do not have it.
    using Lookup = std::function<bool(const std::string& key, std::string* text)>;

    // The key table as it stands.
    KeyMap();
    // The key table with the user's changes that can be taken.
    explicit KeyMap(const Lookup& lookup);

    // The keys of a command (none for chords and the wheel).
    QList<QKeySequence> keys(KeyCommand command) const;
    // The command that key (with its modifiers) runs in `scope`, or false.
    bool commandFor(const QKeySequence& key, KeyScope scope, KeyCommand* command) const;
    // The changes that were not taken, one sentence each.
    const QStringList& problems() const { return problems_; }

    // "keys.<id>", the setting of a binding.
    static std::string settingKey(const KeyBinding& binding);
    // A table entry that is no key: a chord or the wheel.
    static bool isChordOrPointer(const KeyBinding& binding);

private:
    void settle(const std::vector<bool>& changed);

    std::vector<QList<QKeySequence>> keys_;  // one entry per row of kKeyTable
    QStringList problems_;
};

}  // namespace orxkeys
