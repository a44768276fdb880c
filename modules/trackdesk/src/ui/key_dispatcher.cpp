/*
 * Filters the whole application's key events and hands the commands they mean to the `run_`
 * callback. An event passes handles() first, then commandFor() looks it up in the key map, and
 * eventFilter() decides by the held pause key and auto-repeat what to run. Returning true there
 * keeps the event from the focused widget.
 */
#include "key_dispatcher.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace trackdesk {
namespace {

using orxkeys::KeyCommand;

bool takesText(QObject* o) {
    return qobject_cast<QLineEdit*>(o) || qobject_cast<QTextEdit*>(o) ||
           qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o);
}

}  // namespace

KeyDispatcher::KeyDispatcher(QWidget* owner, Run run, orxkeys::KeyScope scope)
    : owner_(owner), run_(std::move(run)), scope_(scope) {
    qApp->installEventFilter(this);
}

KeyDispatcher::~KeyDispatcher() {
    // The application object may already be gone when this is destroyed during shutdown.
    if (QCoreApplication::instance()) qApp->removeEventFilter(this);
}

bool KeyDispatcher::commandFor(int key, Qt::KeyboardModifiers modifiers,
                               KeyCommand* command) const {
    // Keypad keys count as their ordinary twins.
    modifiers &= ~Qt::KeypadModifier;
    // The exact combination goes first, so a key set with Shift wins over the plain sign.
    if (keys_.commandFor(QKeySequence(key | int(modifiers)), scope_, command)) return true;
    // A sign typed with Shift ("+" on most keyboards) is that sign.
    const bool sign =
        key > Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(key >= Qt::Key_A && key <= Qt::Key_Z);
    // Shift with Key_Plus is looked up again as plain "+", but Shift+J never falls back to J;
    // digits count as signs here.
    return sign && (modifiers & Qt::ShiftModifier) &&
           keys_.commandFor(QKeySequence(key | int(modifiers & ~Qt::ShiftModifier)), scope_,
                            command);
}

bool KeyDispatcher::handles(QObject* watched) const {
    if (!owner_ || !owner_->isVisible() || !watched->isWidgetType() || takesText(watched))
        return false;
    // Other windows, dialogs included, keep their own keys.
    return static_cast<QWidget*>(watched)->window() == owner_->window();
}

bool KeyDispatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !handles(watched)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    KeyCommand command;
    // `command` is read only where `known` is true.
    const bool known = commandFor(key->key(), key->modifiers(), &command);
    // The pause key held turns the shuttle keys into frame steps (the chords),
    // whichever keys the three have.
    if (known && command == KeyCommand::ShuttlePause) {
        // Repeats are swallowed without touching the flag, so it stays set until the real release.
        if (!key->isAutoRepeat()) {
            shuttleKeyHeld_ = type == QEvent::KeyPress;
            if (shuttleKeyHeld_) run_(KeyCommand::ShuttlePause);
        }
        return true;
    }
    // Must follow the pause branch, which needs its key's release to end the chords.
    if (type == QEvent::KeyRelease) return false;
    if (!known) return false;
    // Tested before the repeat check below, so a shuttle key held along with pause goes on
    // stepping.
    if (shuttleKeyHeld_ &&
        (command == KeyCommand::ShuttleBackward || command == KeyCommand::ShuttleForward)) {
        run_(command == KeyCommand::ShuttleBackward ? KeyCommand::ChordStepBackward
                                                    : KeyCommand::ChordStepForward);
        return true;
    }
    // Held shuttle keys would only pile up speed changes.
    if (key->isAutoRepeat() &&
        (command == KeyCommand::ShuttleForward || command == KeyCommand::ShuttleBackward ||
         command == KeyCommand::PlayPause || command == KeyCommand::Mute))
        return true;
    run_(command);
    return true;
}

}  // namespace trackdesk
