/*
 * Adds and removes the console commands that drive the project monitor and report its state. The
 * commands on the monitor are wrapped by onMonitor, which finds the monitor afresh at each call
 * and hands it to the command's own code. The open command works on the workspace instead and
 * makes the same checks itself. Mouse words go through sendMouse, which turns them into one Qt
 * event.
 */
#include "program_commands.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QStringList>

#include "command_values.h"
#include "mh/interface.h"
#include "module_support.h"
#include "program_monitor.h"
#include "project_session.h"
#include "transform_overlay.h"
#include "workspace.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

using Find = std::function<ProgramMonitor*()>;

// The handler on the GUI thread with the monitor; an empty list without one.
template <typename F>
mh::Commands::Handler onMonitor(const Find& monitor, F f) {
    // The handler keeps copies of the finder and of f, so it can run long after this call returns.
    // It stores no monitor pointer, since the monitor may come and go between two commands.
    return [monitor, f](const mh::Value& v) -> mh::ValueList {
        // Qt widgets may be used on the GUI thread only. The caller gets the same empty list as
        // for an absent monitor; the log line tells the two cases apart.
        if (!orxmod::onGuiThread()) {
            MH_LOG(2, "editor commands run on the GUI thread only");
            return {};
        }
        ProgramMonitor* m = monitor();
        if (!m) return {};
        return f(*m, v);
    };
}

// "press|move|release x y [shift] [ctrl]" as a mouse event on the monitor, at
// that pixel of the project's frame; false when the words are not that.
bool sendMouse(ProgramMonitor& m, const QStringList& words) {
    if (words.size() < 3) return false;
    const QString& verb = words[0];
    const QMap<QString, QEvent::Type> types{{"press", QEvent::MouseButtonPress},
                                            {"move", QEvent::MouseMove},
                                            {"release", QEvent::MouseButtonRelease}};
    if (!types.contains(verb)) return false;
    bool okX = false, okY = false;
    const QPointF inFrame(words[1].toDouble(&okX), words[2].toDouble(&okY));
    // The size check also guards the division by the frame's width below.
    if (!okX || !okY || m.frameSize().isEmpty()) return false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Modifiers are looked for among all the words, so their order does not matter and other extra
    // words are ignored.
    if (words.contains(QStringLiteral("shift"))) modifiers |= Qt::ShiftModifier;
    if (words.contains(QStringLiteral("ctrl"))) modifiers |= Qt::ControlModifier;
    const QRect picture = m.pictureRect();
    // One scale, taken from the widths, serves both axes. With a frame 1920 wide drawn 960 wide at
    // (100, 50), the scale is 0.5 and frame pixel (400, 200) lands at (300, 150). Nothing is
    // clamped, so a drag may leave the picture.
    const QPointF at = QPointF(picture.topLeft()) +
                       inFrame * (static_cast<double>(picture.width()) / m.frameSize().width());
    const QEvent::Type type = types.value(verb);
    // Qt names the button that changed apart from the buttons held. A move changes none but has
    // the left one held, so it is a drag; a release names the left button, which is no longer
    // held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, m.mapToGlobal(at.toPoint()), button, held, modifiers);
    // sendEvent delivers at once, so the monitor has handled the event when the command answers.
    // The result says that it was sent, not that it had an effect.
    QApplication::sendEvent(&m, &event);
    return true;
}

}  // namespace

void addProgramCommands(mh::Commands* commands, std::function<Workspace*()> workspace,
                        std::function<ProgramMonitor*()> monitor) {
    commands->add("trackdesk.program.open", [workspace](const mh::Value& path) -> mh::ValueList {
        if (!orxmod::onGuiThread()) return {};
        Workspace* w = workspace();
        if (!w) return {};
        const orxt::Status s = w->session()->load(textOf(path));
        if (!s.ok()) return texts({s.message()});
        // Reached only after a successful load; a failed one answers its message and leaves the
        // preview as it was.
        w->showPreview(Workspace::Preview::Project);
        return texts({QStringLiteral("ok")});
    });
    commands->add("trackdesk.program.state",
                  onMonitor(monitor, [workspace](ProgramMonitor& m, const mh::Value&) {
                      Workspace* w = workspace();
                      // The workspace is looked up apart from the monitor and may be null here;
                      // projectShown is 0 then.
                      const bool shown = w && w->currentPreview() == Workspace::Preview::Project;
                      const QRect picture = m.pictureRect();
                      const auto* handles = m.findChild<TransformOverlay*>();
                      return texts({
                          QStringLiteral("playing=%1").arg(m.isPlaying() ? 1 : 0),
                          QStringLiteral("speed=%1").arg(m.shuttleSpeed()),
                          QStringLiteral("position=%1").arg(m.position()),
                          QStringLiteral("shown=%1").arg(m.shownFrame()),
                          QStringLiteral("frames=%1").arg(m.frameCount()),
                          QStringLiteral("prepared=%1").arg(m.preparedReaders()),
                          QStringLiteral("projectShown=%1").arg(shown ? 1 : 0),
                          QStringLiteral("error=%1").arg(m.lastError()),
                          QStringLiteral("picture=%1,%2,%3,%4")
                              .arg(picture.x())
                              .arg(picture.y())
                              .arg(picture.width())
                              .arg(picture.height()),
                          QStringLiteral("handles=%1").arg(handles ? handles->clip() : 0),
                          QStringLiteral("pictures=%1").arg(m.picturesTaken()),
                      });
                  }));
    commands->add("trackdesk.program.shownFrames",
                  onMonitor(monitor, [](ProgramMonitor& m, const mh::Value&) {
                      return texts(m.shownFrames().list());
                  }));
    commands->add("trackdesk.program.play",
                  onMonitor(monitor, [](ProgramMonitor& m, const mh::Value&) {
                      m.play();
                      return mh::ValueList{mh::Value(true)};
                  }));
    commands->add("trackdesk.program.pause",
                  onMonitor(monitor, [](ProgramMonitor& m, const mh::Value&) {
                      m.pause();
                      return mh::ValueList{mh::Value(true)};
                  }));
    commands->add("trackdesk.program.seek",
                  onMonitor(monitor, [](ProgramMonitor& m, const mh::Value& frame) {
                      // Playback stops first, or it could move on from the frame being sought.
                      m.pause();
                      m.showFrame(frame.toInt());
                      return mh::ValueList{mh::Value(true)};
                  }));
    commands->add(
        "trackdesk.program.mouse", onMonitor(monitor, [](ProgramMonitor& m, const mh::Value& v) {
            const QStringList words = textOf(v).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            return mh::ValueList{mh::Value(sendMouse(m, words))};
        }));
    commands->add("trackdesk.program.grab",
                  onMonitor(monitor, [](ProgramMonitor& m, const mh::Value& path) {
                      // An empty path answers false before anything is grabbed. The format is PNG
                      // whatever the file's suffix.
                      return mh::ValueList{
                          mh::Value(!path.text().empty() && m.grab().save(textOf(path), "PNG"))};
                  }));
}

void removeProgramCommands(mh::Interface* host) {
    // Each name added above has to be listed here too, or its command would stay behind after the
    // removal.
    orxmod::removeCommands(
        host, {"trackdesk.program.open", "trackdesk.program.state", "trackdesk.program.shownFrames",
               "trackdesk.program.play", "trackdesk.program.pause", "trackdesk.program.seek",
               "trackdesk.program.grab", "trackdesk.program.mouse"});
}

}  // namespace trackdesk
