#include "program_commands.h"

#include <QPixmap>
#include <QStringList>

#include "command_values.h"
#include "mh/interface.h"
#include "module_support.h"
#include "program_monitor.h"
#include "project_session.h"
#include "workspace.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

using Find = std::function<ProgramMonitor*()>;

// The handler on the GUI thread with the monitor; an empty list without one.
template <typename F>
mh::Commands::Handler onMonitor(const Find& monitor, F f) {
    return [monitor, f](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread()) {
            MH_LOG(2, "editor commands run on the GUI thread only");
            return {};
        }
        ProgramMonitor* m = monitor();
        if (!m) return {};
        return f(*m, v);
    };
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
        w->showPreview(Workspace::Preview::Project);
        return texts({QStringLiteral("ok")});
    });
    commands->add("trackdesk.program.state",
                  onMonitor(monitor, [workspace](ProgramMonitor& m, const mh::Value&) {
                      Workspace* w = workspace();
                      const bool shown = w && w->currentPreview() == Workspace::Preview::Project;
                      const QRect picture = m.pictureRect();
                      return texts({
                          QStringLiteral("playing=%1").arg(m.isPlaying() ? 1 : 0),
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
                      m.pause();
                      m.showFrame(frame.toInt());
                      return mh::ValueList{mh::Value(true)};
                  }));
    commands->add("trackdesk.program.grab",
                  onMonitor(monitor, [](ProgramMonitor& m, const mh::Value& path) {
                      return mh::ValueList{
                          mh::Value(!path.text().empty() && m.grab().save(textOf(path), "PNG"))};
                  }));
}

void removeProgramCommands(mh::Interface* host) {
    orxmod::removeCommands(
        host, {"trackdesk.program.open", "trackdesk.program.state", "trackdesk.program.shownFrames",
               "trackdesk.program.play", "trackdesk.program.pause", "trackdesk.program.seek",
               "trackdesk.program.grab"});
}

}  // namespace trackdesk
