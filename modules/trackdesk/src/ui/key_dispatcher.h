#pragma once
// Turns key presses inside the editor's window into the commands of one scope
// of the key table (the preview's, the timeline's). Installed on the application, so the keys work
// wherever the focus is in that window, except in widgets that take text. The pause key (K) held
// down turns the shuttle keys (J, L) into single frame steps (the K+J / K+L chords), whichever keys
// the settings gave the three.

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <functional>

#include "key_map.h"
#include "key_table.h"

class QWidget;

namespace trackdesk {

class KeyDispatcher : public QObject {
public:
    using Run = std::function<void(orxkeys::KeyCommand)>;
    // owner: a widget of the window whose keys are handled.
    KeyDispatcher(QWidget* owner, Run run, orxkeys::KeyScope scope = orxkeys::KeyScope::Preview);
    ~KeyDispatcher() override;

    // The keys in effect (the table's until set).
    void setKeys(const orxkeys::KeyMap& keys) { keys_ = keys; }

    // The command a key press means, or false: exposed for tests.
    bool commandFor(int key, Qt::KeyboardModifiers modifiers, orxkeys::KeyCommand* command) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handles(QObject* watched) const;

    QPointer<QWidget> owner_;
    Run run_;
    orxkeys::KeyScope scope_;
    orxkeys::KeyMap keys_;
    bool shuttleKeyHeld_ = false;
};

}  // namespace trackdesk
