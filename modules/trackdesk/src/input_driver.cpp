/*
 * Drives the editor with synthetic key, mouse and wheel events, sent straight to its widgets
 * through QApplication::sendEvent, so a handler has run by the time a call returns.
 * sweepTimeline() is the exception: it presses at once and leaves the moves and the release to a
 * timer, with sweeping() telling whether one is under way. Positions on the timeline are fractions
 * of its width, turned into pixels by timelineGesture().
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
    // A focus widget in another window, such as a dialog, does not count as the editor's.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == editor.window() ? focus : editor.window();
}

void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    // Qt's buttons() is the state after the event, so a release reports none held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

bool pressKeys(EditorWidget& editor, const QString& keys) {
    QWidget* target = keyTarget(editor);
    const QRegularExpressionMatch chord =
        QRegularExpression(QStringLiteral("^([A-Z])\\+([A-Z])$")).match(keys);
    // Two single capitals, as in "K+L", mean one key held while the other is pressed; the releases
    // come in reverse order. "Ctrl+K" does not match and goes on to the ordinary parsing below.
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
    // One int carries both key and modifiers: "Ctrl+Z" splits into Key_Z and ControlModifier.
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    sendKey(target, QEvent::KeyPress, key, modifiers);
    sendKey(target, QEvent::KeyRelease, key, modifiers);
    return true;
}

bool timelineGesture(EditorWidget& editor, MouseGesture gesture, double fraction) {
    TimelineSlider* timeline = editor.timeline();
    if (!timeline->isEnabled()) return false;
    // width - 1 is the last pixel inside the widget: at a width of 101, 0.5 lands on 50 and
    // anything above 1 on 100.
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
    }
    return true;
}

namespace {
// Shared by all editors, so one sweep at a time runs in the process.
bool g_sweeping = false;
}  // namespace

bool sweeping() { return g_sweeping; }

bool sweepTimeline(EditorWidget& editor, double from, double to, int moves, int intervalMs) {
    // The press is tested last, so a call refused for its arguments or a running sweep sends no
    // event.
    if (g_sweeping || moves < 1 || intervalMs < 1 ||
        !timelineGesture(editor, MouseGesture::Press, from))
        return false;
    g_sweeping = true;
    auto* timer = new QTimer(editor.timeline());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    // Captures of a plain lambda are const, so the count sits behind a shared pointer.
    auto done = std::make_shared<int>(0);
    QPointer<EditorWidget> guard(&editor);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (!guard) {
            g_sweeping = false;
            timer->deleteLater();
            return;
        }
        // From 0.2 to 0.8 in 3 moves gives 0.4, 0.6 and 0.8; the tick after the last move
        // releases.
        if (*done < moves) {
            ++*done;
            timelineGesture(*guard, MouseGesture::Move, from + (to - from) * *done / moves);
            return;
        }
        timelineGesture(*guard, MouseGesture::Release, to);
        g_sweeping = false;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
    return true;
}

void turnWheel(EditorWidget& editor, bool overTimeline, int notches) {
    QWidget* target =
        overTimeline ? static_cast<QWidget*>(editor.timeline()) : editor.preview()->viewport();
    const QPoint at = target->rect().center();
    constexpr int kNotch = 120;
    // One event per notch, as a wheel sends them; a negative count reverses the direction, and
    // zero sends nothing.
    for (int i = 0; i < std::abs(notches); ++i) {
        const QPoint delta(0, notches > 0 ? kNotch : -kNotch);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
}

void clickTime(EditorWidget& editor) {
    TimeDisplay* display = editor.timeDisplay();
    const QPoint at = display->rect().center();
    sendMouse(display, QEvent::MouseButtonPress, at);
    sendMouse(display, QEvent::MouseButtonRelease, at);
}

}  // namespace trackdesk
