/*
 * Plays a user's keyboard, mouse and wheel by sending made-up Qt events straight to the editor's
 * widgets. Single actions are delivered before the call returns. Sweeps, held keys and timed wheel
 * turns send their first event at once and the rest from the event loop through runTimed(), so the
 * caller has to let that loop run. Two flags shared by all editors keep such runs from overlapping
 * and tell when they have ended.
 */
#include "input_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "editor_widget.h"
#include "preview_view.h"
#include "time_display.h"
#include "timeline_slider.h"

namespace trackdesk {
namespace {

// Key events go where the window would deliver them: its focus widget, or the
// window itself.
QWidget* keyTarget(EditorWidget& editor) {
    QWidget* focus = QApplication::focusWidget();
    // A focus widget in another window, such as an open dialog, is passed over for the editor's
    // own window.
    return focus && focus->window() == editor.window() ? focus : editor.window();
}

}  // namespace
}  // namespace trackdesk

// Qt's own way into the shortcut map for a key press (what QTest uses).
Q_WIDGETS_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                                   Qt::KeyboardModifiers mods, const QString& text,
                                                   bool autorep, ushort count);

namespace trackdesk {
namespace {

// A press is offered to the shortcut map first, and if that takes it no key event is sent, since
// the widget would otherwise act on it a second time. Releases skip the map, so a widget may get a
// release without having seen the press.
void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
             bool autoRepeat = false) {
    if (type == QEvent::KeyPress &&
        qt_sendShortcutOverrideEvent(target, 0, key, modifiers, QString(), autoRepeat, 1))
        return;
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, bool button = true) {
    // Qt's list of held buttons leaves out the one just released, so a release reports none. With
    // `button` false the event is a plain move of the pointer.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || !button ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button ? Qt::LeftButton : Qt::NoButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

bool pressKeys(EditorWidget& editor, const QString& keys) {
    QWidget* target = keyTarget(editor);
    // Two single capitals, as in "K+L", mean two letter keys held together, which a QKeySequence
    // cannot express. The second goes down and up while the first is held. "Ctrl+L" does not match
    // and takes the ordinary way below.
    const QRegularExpressionMatch chord =
        QRegularExpression(QStringLiteral("^([A-Z])\\+([A-Z])$")).match(keys);
    if (chord.hasMatch()) {
        const int held = QKeySequence::fromString(chord.captured(1))[0];
        const int pressed = QKeySequence::fromString(chord.captured(2))[0];
        sendKey(target, QEvent::KeyPress, held, Qt::NoModifier);
        sendKey(target, QEvent::KeyPress, pressed, Qt::NoModifier);
        sendKey(target, QEvent::KeyRelease, pressed, Qt::NoModifier);
        sendKey(target, QEvent::KeyRelease, held, Qt::NoModifier);
        return true;
    }
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0] == Qt::Key_unknown) return false;
    const int combined = sequence[0];
    // One int holds both the key and its modifiers, and the mask parts them: "Ctrl+Z" becomes
    // Key_Z and ControlModifier. Only the first step of a sequence is sent, so "Ctrl+K, Ctrl+C"
    // presses just Ctrl+K.
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    sendKey(target, QEvent::KeyPress, key, modifiers);
    sendKey(target, QEvent::KeyRelease, key, modifiers);
    return true;
}

bool timelineGesture(EditorWidget& editor, MouseGesture gesture, double fraction) {
    TimelineSlider* timeline = editor.timeline();
    // A disabled timeline gets no event, and the false returned here also makes sweepTimeline()
    // refuse to start.
    if (!timeline->isEnabled()) return false;
    // Scaled by width - 1 so that 1.0 lands on the last pixel and not past it: in a width of 801,
    // 0.5 is x = 400 and 1.0 is 800. Fractions outside 0 to 1 are pulled to the ends.
    const QPoint at(
        static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * (timeline->width() - 1))),
        timeline->height() / 2);
    switch (gesture) {
        case MouseGesture::Press:
            sendMouse(timeline, QEvent::MouseButtonPress, at);
            break;
        case MouseGesture::Move:
            sendMouse(timeline, QEvent::MouseMove, at);
            break;
        case MouseGesture::Release:
            sendMouse(timeline, QEvent::MouseButtonRelease, at);
            break;
        case MouseGesture::Click:
            sendMouse(timeline, QEvent::MouseButtonPress, at);
            sendMouse(timeline, QEvent::MouseButtonRelease, at);
            break;
        case MouseGesture::Hover:
            sendMouse(timeline, QEvent::MouseMove, at, false);
            break;
    }
    return true;
}

namespace {

// One flag for sweeps and one for held keys and timed wheel turns together: a sweep can run beside
// a held key, but a wheel turn cannot.
bool g_sweeping = false;
bool g_holding = false;

// Runs tick(1) … tick(count), one every intervalMs from the event loop, then
// finish(); `running` is true meanwhile. Ends early, without finish, when the
// editor is gone.
void runTimed(EditorWidget& editor, bool* running, int count, int intervalMs,
              std::function<void(EditorWidget&, int)> tick,
              std::function<void(EditorWidget&)> finish) {
    *running = true;
    auto* timer = new QTimer(editor.timeline());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    // The lambda's own copies are const and cannot count, so the count lives in a shared int that
    // goes away with the connection.
    auto done = std::make_shared<int>(0);
    QPointer<EditorWidget> guard(&editor);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        // finish() has a timeout of its own, one interval after the last tick: with count 3,
        // timeouts 1 to 3 tick and the fourth finishes. With count 0 the first timeout finishes.
        if (guard && *done < count) {
            tick(*guard, ++*done);
            return;
        }
        if (guard) finish(*guard);
        *running = false;
        timer->stop();
        // Deleted later because this code runs inside the timer's own signal.
        timer->deleteLater();
    });
    timer->start();
}

// A view that scrolls takes wheel events on its viewport, so over the picture that is the target.
// One notch is 120 in Qt's units, negative when turned back.
void sendWheel(EditorWidget& editor, bool overTimeline, bool back) {
    QWidget* target =
        overTimeline ? static_cast<QWidget*>(editor.timeline()) : editor.preview()->viewport();
    const QPoint at = target->rect().center();
    constexpr int kNotch = 120;
    const QPoint delta(0, back ? -kNotch : kNotch);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

bool sweeping() { return g_sweeping; }

bool sweepTimeline(EditorWidget& editor, double from, double to, int moves, int intervalMs) {
    // The press is sent by the last test, so a sweep refused for the earlier reasons leaves the
    // timeline untouched.
    if (g_sweeping || moves < 1 || intervalMs < 1 ||
        !timelineGesture(editor, MouseGesture::Press, from))
        return false;
    runTimed(
        editor, &g_sweeping, moves, intervalMs,
        [=](EditorWidget& e, int done) {
            // Worked out from the start each time, so rounding does not add up: from 0.2 to 0.8 in
            // 3 moves gives 0.4, 0.6 and 0.8. The release then comes at `to`.
            timelineGesture(e, MouseGesture::Move, from + (to - from) * done / moves);
        },
        [=](EditorWidget& e) { timelineGesture(e, MouseGesture::Release, to); });
    return true;
}

bool holding() { return g_holding; }

// The key goes down before the call returns and comes up one interval after the last repeat; with
// 0 repeats it is held for about one interval. The target is looked up for each event, so the key
// follows the focus if that moves meanwhile.
bool holdKey(EditorWidget& editor, const QString& keys, int repeats, int intervalMs) {
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    if (g_holding || repeats < 0 || intervalMs < 1 || sequence.isEmpty() ||
        sequence[0] == Qt::Key_unknown)
        return false;
    const int key = sequence[0] & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(sequence[0] & int(Qt::KeyboardModifierMask));
    sendKey(keyTarget(editor), QEvent::KeyPress, key, modifiers);
    // X11 repeats a held key as release and press pairs marked as repeats.
    runTimed(
        editor, &g_holding, repeats, intervalMs,
        [=](EditorWidget& e, int) {
            sendKey(keyTarget(e), QEvent::KeyRelease, key, modifiers, true);
            sendKey(keyTarget(e), QEvent::KeyPress, key, modifiers, true);
        },
        [=](EditorWidget& e) { sendKey(keyTarget(e), QEvent::KeyRelease, key, modifiers); });
    return true;
}

bool turnWheel(EditorWidget& editor, bool overTimeline, int notches, int intervalMs) {
    const bool back = notches < 0;
    // Without an interval every notch is sent before returning, and 0 notches is a success; the
    // timed way refuses 0 and refuses to run beside a held key.
    if (intervalMs <= 0) {
        for (int i = 0; i < std::abs(notches); ++i) sendWheel(editor, overTimeline, back);
        return true;
    }
    if (g_holding || notches == 0) return false;
    // The first notch goes now, so -3 notches leave two for the timer. The finish does nothing,
    // but runTimed() still clears the flag after it.
    sendWheel(editor, overTimeline, back);
    runTimed(
        editor, &g_holding, std::abs(notches) - 1, intervalMs,
        [=](EditorWidget& e, int) { sendWheel(e, overTimeline, back); }, [](EditorWidget&) {});
    return true;
}

void movePointer(EditorWidget& editor, double x, double y) {
    const QPoint inEditor(
        static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * (editor.width() - 1))),
        static_cast<int>(std::lround(std::clamp(y, 0.0, 1.0) * (editor.height() - 1))));
    // childAt() finds the innermost visible child under the point. The event goes there in that
    // child's own coordinates, or to the editor itself where no child lies.
    QWidget* target = editor.childAt(inEditor);
    if (!target) target = &editor;
    sendMouse(target, QEvent::MouseMove, target->mapFrom(&editor, inEditor), false);
}

void clickTime(EditorWidget& editor) {
    TimeDisplay* display = editor.timeDisplay();
    const QPoint at = display->rect().center();
    sendMouse(display, QEvent::MouseButtonPress, at);
    sendMouse(display, QEvent::MouseButtonRelease, at);
}

}  // namespace trackdesk
