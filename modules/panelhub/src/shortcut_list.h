#pragma once
// Help ▸ Keyboard shortcuts: every key of the editor's key table
// (modules/common/key_table.h) as in effect (key_map.h), then any further key the window itself
// answers to (its actions and the shortcuts of the widgets inside it), so
// that the list cannot miss one.

#include <QPair>
#include <QString>
#include <QVector>

class QWidget;

namespace orxkeys {
class KeyMap;
}

namespace panelhub {

// (key, what it does) in the order found; a key with several actions appears once per action.
QVector<QPair<QString, QString>> collectShortcuts(const QWidget* window,
                                                  const orxkeys::KeyMap& keys);

// A small modal table of collectShortcuts(window, keys).
void showShortcutsDialog(QWidget* window, const orxkeys::KeyMap& keys);

}  // namespace panelhub
