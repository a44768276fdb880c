// Panelhub56: builds the main window when the host loads it and hands the
// window to the other modules through host commands:
//
//   "panelhub.window"     -> the QMainWindow's address as an integer value, valid
//                            until the application quits (0 afterwards)
//   "panelhub.state"      -> "visible=0|1", "title=<window title>", "status=<status bar text>",
//                            "fullscreen=0|1", "size=<width>x<height>", "lastFolder=<folder>",
//                            "icon=0|1"
//   "panelhub.grab"       <png path> -> true when the whole window was saved there
//   "panelhub.quit"       -> closes the window, which ends the application
//   "panelhub.movie"      <path> -> the movie on show (empty: none), from the editor
//   "panelhub.fullscreen" -> toggles full screen (the editor's double-click)
//   "panelhub.recent"     -> Open Recent's paths after taking out those that are gone
//   "panelhub.shortcuts"  -> "<key>: <what it does>" for every key of the window
//   "panelhub.drop"       <path>[|<path>…] -> true when a drop of those files (in
//                         that order) on the window was taken
//   "panelhub.resize"     <width>x<height>
//   "panelhub.open"       -> shows the Open dialog (as File > Open… does)
//   "panelhub.notice"     <text> -> a notice at the right of the status bar, kept
//                            until another movie than the next one is shown
//                            ("notice=<text>" in panelhub.state)
//   "panelhub.trigger"    <action's object name> -> true when the window has that
//                            menu entry and it was picked (e.g. "Panelhub.Properties")
// panelhub.state also says "docks=<object names of the docks on show>".
//
// File > Open…, Open Recent and a dropped file invoke "loadProject" with the
// path; File > New project, Save and Save As… invoke "trackdesk.newProject",
// "trackdesk.save" and "trackdesk.saveAs"; View > Loop playback invokes
// "trackdesk.loop" with 1 or 0, View > Use proxies "trackdesk.proxies" with 1
// or 0; View > Properties shows or hides the dock named "Trackdesk.Properties"
// that the editor adds; File > Export… invokes "trackdesk.export"; File >
// Import subtitles… and Subtitle style… invoke "trackdesk.importSubtitles" and
// "trackdesk.subtitleStyle" with "".

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "command_console.h"
#include "main_window.h"
#include "mh/interface.h"
#include "module_support.h"
#include "shortcut_list.h"
#include "status_notice.h"

MH_DECLARE_SLOT();

namespace {

struct Hub {
    std::unique_ptr<panelhub::MainWindow> window;
    std::unique_ptr<panelhub::CommandConsole> console;
    panelhub::StatusNotice* notice = nullptr;  // owned by the window's status bar
};
Hub* g_hub = nullptr;

void removeCommands() {
    orxmod::removeCommands(
        mh_iface,
        {"panelhub.window", "panelhub.state", "panelhub.grab", "panelhub.quit", "panelhub.movie",
         "panelhub.fullscreen", "panelhub.recent", "panelhub.shortcuts", "panelhub.drop",
         "panelhub.resize", "panelhub.open", "panelhub.notice", "panelhub.trigger"});
}

void tearDown() {
    removeCommands();
    delete g_hub;
    g_hub = nullptr;
}

void forget() {
    removeCommands();
    g_hub = nullptr;
}

mh::Value textValue(const QString& s) { return mh::Value(s.toUtf8().constData()); }

// The window belongs to the GUI thread; other threads get no answer.
bool windowReachable() { return g_hub && orxmod::onGuiThread(); }

QString textOf(const mh::Value& v) { return QString::fromUtf8(v.toText().c_str()); }

mh::ValueList texts(const QStringList& lines) {
    mh::ValueList out;
    for (const QString& line : lines) out.push_back(textValue(line));
    return out;
}

// Files dragged from elsewhere and let go over the middle of the window. As
// Qt does for a real drag, the events go to the innermost widget there that
// accepts drops, and only to it.
bool dropFiles(QWidget* window, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint centre = window->rect().center();
    QWidget* target = window->childAt(centre);
    while (target && target != window && !target->acceptDrops()) target = target->parentWidget();
    if (!target || !target->acceptDrops()) return false;
    const QPoint at = target->mapFrom(window, centre);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QString visibleDocks(QMainWindow* window) {
    QStringList names;
    for (const QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (dock->isVisible()) names << dock->objectName();
    return names.join(QLatin1Char(','));
}

void registerCommands(mh::Commands* commands) {
    commands->add("panelhub.window", [](const mh::Value&) {
        const auto address =
            windowReachable() ? reinterpret_cast<quintptr>(g_hub->window.get()) : 0;
        return mh::ValueList{mh::Value(static_cast<long long>(address))};
    });
    commands->add("panelhub.state", [](const mh::Value&) {
        if (!windowReachable()) return mh::ValueList{};
        panelhub::MainWindow* w = g_hub->window.get();
        return mh::ValueList{
            textValue(QStringLiteral("visible=%1").arg(w->isVisible() ? 1 : 0)),
            textValue(QStringLiteral("title=") + w->windowTitle()),
            textValue(QStringLiteral("status=") + w->statusBar()->currentMessage()),
            textValue(QStringLiteral("fullscreen=%1").arg(w->isFullScreen() ? 1 : 0)),
            textValue(QStringLiteral("size=%1x%2").arg(w->width()).arg(w->height())),
            textValue(QStringLiteral("lastFolder=") + w->lastFolder()),
            textValue(QStringLiteral("icon=%1").arg(w->windowIcon().isNull() ? 0 : 1)),
            textValue(QStringLiteral("notice=") + g_hub->notice->text()),
            textValue(QStringLiteral("docks=") + visibleDocks(w))};
    });
    commands->add("panelhub.grab", [](const mh::Value& path) {
        const bool ok = windowReachable() && !path.text().empty() &&
                        g_hub->window->grab().save(QString::fromStdString(path.text()), "PNG");
        return mh::ValueList{mh::Value(ok)};
    });
    commands->add("panelhub.movie", [](const mh::Value& path) {
        const QString movie = textOf(path);
        orxmod::runOnGuiThread([movie] {
            if (!g_hub) return;
            g_hub->window->setMovie(movie);
            g_hub->notice->movieShown(movie);
        });
        return mh::ValueList{mh::Value(true)};
    });
    commands->add("panelhub.fullscreen", [](const mh::Value&) {
        orxmod::runOnGuiThread([] {
            if (g_hub) g_hub->window->toggleFullScreen();
        });
        return mh::ValueList{mh::Value(true)};
    });
    commands->add("panelhub.recent", [](const mh::Value&) {
        if (!windowReachable()) return mh::ValueList{};
        g_hub->window->refreshRecentMenu();
        return texts(g_hub->window->recentFiles());
    });
    commands->add("panelhub.shortcuts", [](const mh::Value&) {
        if (!windowReachable()) return mh::ValueList{};
        QStringList lines;
        for (const auto& entry :
             panelhub::collectShortcuts(g_hub->window.get(), g_hub->window->keys()))
            lines << entry.first + QStringLiteral(": ") + entry.second;
        return texts(lines);
    });
    commands->add("panelhub.drop", [](const mh::Value& path) {
        return mh::ValueList{
            mh::Value(windowReachable() &&
                      dropFiles(g_hub->window.get(), textOf(path).split(QLatin1Char('|'))))};
    });
    commands->add("panelhub.resize", [](const mh::Value& size) {
        const QStringList wh = textOf(size).split('x');
        if (!windowReachable() || wh.size() != 2) return mh::ValueList{mh::Value(false)};
        g_hub->window->resize(wh[0].toInt(), wh[1].toInt());
        return mh::ValueList{mh::Value(true)};
    });
    commands->add("panelhub.open", [](const mh::Value&) {
        // Queued: the dialog runs an event loop of its own.
        if (g_hub) QTimer::singleShot(0, g_hub->window.get(), &panelhub::MainWindow::chooseMovie);
        return mh::ValueList{mh::Value(true)};
    });
    commands->add("panelhub.trigger", [](const mh::Value& name) {
        QAction* action =
            windowReachable() ? g_hub->window->findChild<QAction*>(textOf(name)) : nullptr;
        if (action) action->trigger();
        return mh::ValueList{mh::Value(action != nullptr)};
    });
    commands->add("panelhub.notice", [](const mh::Value& text) {
        const QString notice = textOf(text);
        orxmod::runOnGuiThread([notice] {
            if (g_hub) g_hub->notice->show(notice);
        });
        return mh::ValueList{mh::Value(true)};
    });
    commands->add("panelhub.quit", [](const mh::Value&) {
        orxmod::runOnGuiThread([] {
            if (g_hub) g_hub->window->close();
        });
        return mh::ValueList{mh::Value(true)};
    });
}

}  // namespace

extern "C" MH_EXPORT int mh_module_init(mh::Interface* iface) {
    if (!iface || !iface->commands || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1;
    if (g_hub) return 0;
    mh::Commands* commands = iface->commands;

    std::string name = iface->appInfo->displayName();
    if (name.empty()) name = iface->appInfo->appId();
    // The published name is the Chinese one; the catalogue gives it in the interface language.
    const QString title = QCoreApplication::translate("Panelhub56", name.c_str(), "app_name");

    panelhub::EditorRequests requests;
    requests.openMovie = [commands](const QString& path) {
        commands->invoke("loadProject", mh::Value(path.toUtf8().constData()));
    };
    requests.addFiles = [commands](const QStringList& files) {
        if (!commands->has("trackdesk.addFiles")) return false;
        const mh::ValueList took = commands->invoke(
            "trackdesk.addFiles", mh::Value(files.join(QLatin1Char('\n')).toUtf8().constData()));
        return !took.empty() && took.front().toBool();
    };
    const auto command = [commands](const char* name) {
        return [commands, name] {
            if (commands->has(name)) commands->invoke(name, mh::Value());
        };
    };
    requests.newProject = command("trackdesk.newProject");
    requests.saveProject = command("trackdesk.save");
    requests.saveProjectAs = command("trackdesk.saveAs");
    requests.setLoop = [commands](bool on) {
        if (commands->has("trackdesk.loop"))
            commands->invoke("trackdesk.loop", mh::Value(on ? "1" : "0"));
    };
    requests.exportMovie = [commands] {
        if (commands->has("trackdesk.export")) commands->invoke("trackdesk.export", mh::Value());
    };
    requests.setUseProxies = [commands](bool on) {
        if (commands->has("trackdesk.proxies"))
            commands->invoke("trackdesk.proxies", mh::Value(on ? "1" : "0"));
    };
    requests.importSubtitles = [commands] {
        if (commands->has("trackdesk.importSubtitles"))
            commands->invoke("trackdesk.importSubtitles", mh::Value(""));
    };
    requests.subtitleStyle = [commands] {
        if (commands->has("trackdesk.subtitleStyle"))
            commands->invoke("trackdesk.subtitleStyle", mh::Value(""));
    };
    requests.recordVoice = [commands] {
        if (commands->has("dubbing.dialog")) commands->invoke("dubbing.dialog", mh::Value(""));
    };
    requests.ducking = [commands] {
        if (commands->has("dubbing.duckingDialog"))
            commands->invoke("dubbing.duckingDialog", mh::Value(""));
    };
    g_hub = new Hub;
    g_hub->window =
        std::make_unique<panelhub::MainWindow>(title, iface->settings, std::move(requests));
    g_hub->notice = new panelhub::StatusNotice(g_hub->window->statusBar());
    const std::string unreadable = iface->appInfo->value(mh::kSettingsUnreadableValue).text();
    if (!unreadable.empty())
        g_hub->window->showUnreadableSettings(QString::fromStdString(unreadable));
    for (const QString& problem : g_hub->window->keys().problems())
        MH_LOG(2, "key setting not taken: %s", problem.toUtf8().constData());
    registerCommands(commands);
    if (qgetenv("ORX_COMMAND_STDIN") == "1")
        g_hub->console = std::make_unique<panelhub::CommandConsole>(commands, 0);

    orxmod::tearDownAtQuit(&tearDown);
    g_hub->window->show();
    MH_LOG(4, "main window shown");
    return 0;
}

extern "C" MH_EXPORT void mh_module_uninit() { orxmod::uninit(&tearDown, &forget); }
