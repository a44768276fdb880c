/*
 * Works out which keys each command of the table answers to. A row starts with the keys in
 * kKeyTable, a setting may replace them, and settle then sends clashing changes back to the
 * table's keys. keys_ runs parallel to kKeyTable, so one index means the same command in both.
 * Refused settings are noted as text in problems_; after construction the lookups only read.
 */
#include "key_map.h"

#include <QRegularExpression>
#include <map>

namespace orxkeys {
namespace {

// The row of a command in the table.
std::size_t rowOf(KeyCommand command) {
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (kKeyTable[i].command == command) return i;
    // One past the last row means the command is not in the table; keys() checks for it.
    return kKeyCount;
}

// "Ctrl+Shift+X|F5" as key sequences of one key each; false when any
// alternative is not one key.
bool parseKeys(const QString& text, QList<QKeySequence>* out) {
    out->clear();
    for (const QString& part : text.split('|')) {
        const QString trimmed = part.trimmed();
        const QKeySequence key = QKeySequence::fromString(trimmed, QKeySequence::PortableText);
        // "Ctrl+K, Ctrl+C" counts two keys and fails, as does an empty alternative such as the
        // middle one of "F5||F6", or a modifier without a key. By then out may hold the earlier
        // alternatives.
        if (trimmed.isEmpty() || key.count() != 1 || key[0] == Qt::Key_unknown ||
            (key[0] & ~int(Qt::KeyboardModifierMask)) == 0)
            return false;
        // A repeated key must go in once: settle counts a row per key, so "F5|F5" would look like
        // a clash of the row with itself.
        if (!out->contains(key)) out->append(key);
    }
    return !out->isEmpty();
}

QString keysText(const QList<QKeySequence>& keys) {
    QStringList parts;
    for (const QKeySequence& k : keys) parts << k.toString(QKeySequence::PortableText);
    return parts.join('|');
}

}  // namespace

// The pattern takes two single letters, such as "J+K", but not "Ctrl+K". Rows found here keep an
// empty key list, so neither settle nor commandFor ever matches them.
bool KeyMap::isChordOrPointer(const KeyBinding& binding) {
    return binding.command == KeyCommand::FrameWheel || binding.command == KeyCommand::ZoomWheel ||
           binding.command == KeyCommand::DragWithoutSnapping ||
           QString::fromLatin1(binding.keys)
               .contains(QRegularExpression(QStringLiteral("^[A-Z]\\+[A-Z]$")));
}

std::string KeyMap::settingKey(const KeyBinding& binding) {
    return std::string("keys.") + binding.id;
}

KeyMap::KeyMap() {
    keys_.resize(kKeyCount);
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (!isChordOrPointer(kKeyTable[i]))
            parseKeys(QString::fromLatin1(kKeyTable[i].keys), &keys_[i]);
}

KeyMap::KeyMap(const Lookup& lookup) : KeyMap() {
    std::vector<bool> changed(kKeyCount, false);
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeyBinding& b = kKeyTable[i];
        std::string text;
        if (!lookup || !lookup(settingKey(b), &text)) continue;
        const QString wanted = QString::fromUtf8(text.c_str()).trimmed();
        if (wanted.isEmpty()) continue;  // an empty setting keeps the table's key
        // Parsed aside, so that a bad setting leaves the row's table keys untouched.
        QList<QKeySequence> parsed;
        if (isChordOrPointer(b)) {
            problems_ << QStringLiteral("%1: %2 is not taken, %3 cannot be changed; keeping it")
                             .arg(QString::fromStdString(settingKey(b)), wanted,
                                  QString::fromLatin1(b.keys));
        } else if (!parseKeys(wanted, &parsed)) {
            problems_ << QStringLiteral("%1: %2 is not a key; keeping %3")
                             .arg(QString::fromStdString(settingKey(b)), wanted,
                                  keysText(keys_[i]));
        } else {
            keys_[i] = parsed;
            changed[i] = true;
        }
    }
    // Only after all rows are read, so that two commands can swap their keys without a clash.
    settle(changed);
}

// A key with two actions gives way: every changed action on it goes back to
// its table keys, until no key has two (the table's own keys never clash).
void KeyMap::settle(const std::vector<bool>& changedRows) {
    std::vector<bool> changed = changedRows;
    // Ends because each repeat has turned at least one changed row back, and none becomes changed
    // again. If A moves to B's F6 and C to A's F5, the first round returns A to F5, and the second
    // finds C on F5 and returns C too.
    for (bool again = true; again;) {
        again = false;
        std::map<int, std::vector<std::size_t>> users;
        for (std::size_t i = 0; i < kKeyCount; ++i)
            for (const QKeySequence& k : keys_[i]) users[k[0]].push_back(i);
        for (const auto& [key, rows] : users) {
            if (rows.size() < 2) continue;
            for (std::size_t row : rows) {
                if (!changed[row]) continue;
                QStringList others;
                for (std::size_t other : rows)
                    if (other != row) others << QString::fromLatin1(kKeyTable[other].id);
                const KeyBinding& b = kKeyTable[row];
                parseKeys(QString::fromLatin1(b.keys), &keys_[row]);
                changed[row] = false;
                problems_ << QStringLiteral("%1: %2 is also the key of %3; keeping %4")
                                 .arg(QString::fromStdString(settingKey(b)),
                                      QKeySequence(key).toString(QKeySequence::PortableText),
                                      others.join(QStringLiteral(", ")), keysText(keys_[row]));
                again = true;
            }
            if (again) break;  // the map changed: count again
        }
    }
}

QList<QKeySequence> KeyMap::keys(KeyCommand command) const {
    const std::size_t row = rowOf(command);
    return row < keys_.size() ? keys_[row] : QList<QKeySequence>();
}

// The same key may serve another scope, so rows of other scopes are skipped. *command is left
// alone when nothing matches.
bool KeyMap::commandFor(const QKeySequence& key, KeyScope scope, KeyCommand* command) const {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (kKeyTable[i].scope != scope || !keys_[i].contains(key)) continue;
        *command = kKeyTable[i].command;
        return true;
    }
    return false;
}

}  // namespace orxkeys
