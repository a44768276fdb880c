/*
 * Gathers the keys a window answers to into rows of key and description, and shows them in a modal
 * table. collectShortcuts() reads three sources in turn: the key table, the window's actions, then
 * its QShortcut objects. Keys found in the first source suppress equal keys in the later two, so
 * the key table has to be read first.
 */
#include "shortcut_list.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "key_map.h"

namespace panelhub {
namespace {

QString keyText(const QKeySequence& key) { return key.toString(QKeySequence::NativeText); }

// Menu texts carry mnemonics and ellipses that mean nothing in a table.
QString plainText(QString text) {
    // A bracketed mnemonic goes as a whole before the plain ampersands do; in the other order
    // "Open(&O)" would end as "Open(O)" instead of "Open".
    text.remove(QRegularExpression(QStringLiteral("\\(&\\w\\)")));
    text.remove('&');
    if (text.endsWith(QChar(0x2026))) text.chop(1);
    return text.trimmed();
}

}  // namespace

QVector<QPair<QString, QString>> collectShortcuts(const QWidget* window,
                                                  const orxkeys::KeyMap& keys) {
    QVector<QPair<QString, QString>> out;
    // Holds the native text of key table sequences only. Actions and shortcuts are checked against
    // it but not added, so two actions sharing a key both get a row.
    QSet<QString> listed;
    for (const orxkeys::KeyBinding& b : orxkeys::kKeyTable) {
        const QString what = QCoreApplication::translate("Keys", b.action, b.id);
        // Chords ("K+J") and the wheel are no key sequences: shown as written.
        if (orxkeys::KeyMap::isChordOrPointer(b)) {
            out.append({QString::fromLatin1(b.keys), what});
            continue;
        }
        // A command with two keys gives two rows with the same description.
        for (const QKeySequence& key : keys.keys(b.command)) {
            out.append({keyText(key), what});
            listed.insert(keyText(key));
        }
    }
    // findChildren() searches all descendants, while window->actions() may hold actions owned by
    // some other object. The contains() test keeps an action found both ways from being listed
    // twice.
    QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* a : window->actions())
        if (!actions.contains(a)) actions << a;
    for (const QAction* a : actions) {
        const QString what = plainText(a->text());
        for (const QKeySequence& key : a->shortcuts())
            if (!key.isEmpty() && !listed.contains(keyText(key))) out.append({keyText(key), what});
    }
    // A QShortcut has no menu text, so its What's This text describes it, with the object name as
    // fallback.
    for (const QShortcut* s : window->findChildren<QShortcut*>())
        if (!s->key().isEmpty() && !listed.contains(keyText(s->key())))
            out.append(
                {keyText(s->key()), s->whatsThis().isEmpty() ? s->objectName() : s->whatsThis()});
    return out;
}

void showShortcutsDialog(QWidget* window, const orxkeys::KeyMap& keys) {
    const auto shortcuts = collectShortcuts(window, keys);
    QDialog dialog(window);
    dialog.setWindowTitle(
        QCoreApplication::translate("Panelhub56", "Keyboard shortcuts", "keys_title"));
    auto* table = new QTableWidget(shortcuts.size(), 2, &dialog);
    table->setHorizontalHeaderLabels(
        {QCoreApplication::translate("Panelhub56", "Key", "keys_key"),
         QCoreApplication::translate("Panelhub56", "Action", "keys_action")});
    for (int row = 0; row < shortcuts.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(shortcuts[row].first));
        table->setItem(row, 1, new QTableWidgetItem(shortcuts[row].second));
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Qt gives the Close button the reject role, so pressing it emits rejected().
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(460, 420);
    // Blocks until the dialog is closed. The dialog lives on the stack and deletes the table,
    // buttons and layout with it.
    dialog.exec();
}

}  // namespace panelhub
