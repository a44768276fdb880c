// Panelhub56: builds the main window when the host loads it and hands the
// window to the other modules through host commands:
//
//   "panelhub.window"  -> the QMainWindow's address as an integer value, valid
//                         until the application quits (0 afterwards)
//   "panelhub.state"   -> "visible=0|1", "title=<window title>", "status=<status bar text>"
//   "panelhub.grab"    <png path> -> true when the whole window was saved there
//   "panelhub.quit"    -> closes the window, which ends the application
//
// File > Open… invokes "loadProject" with the chosen path.

#include <QApplication>
#include <QStatusBar>
#include <QString>
#include <memory>

#include "command_console.h"
#include "main_window.h"
#include "mh/interface.h"
#include "module_support.h"

MH_DECLARE_SLOT();

namespace {

struct Hub {
    std::unique_ptr<panelhub::MainWindow> window;
    std::unique_ptr<panelhub::CommandConsole> console;
};
Hub* g_hub = nullptr;

void removeCommands() {
    orxmod::removeCommands(mh_iface, {"panelhub.window", "panelhub.state", "panelhub.grab", "panelhub.quit"});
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

void registerCommands(mh::Commands* commands) {
    commands->add("panelhub.window", [](const mh::Value&) {
        const auto address = windowReachable() ? reinterpret_cast<quintptr>(g_hub->window.get()) : 0;
        return mh::ValueList{mh::Value(static_cast<long long>(address))};
    });
    commands->add("panelhub.state", [](const mh::Value&) {
        if (!windowReachable()) return mh::ValueList{};
        panelhub::MainWindow* w = g_hub->window.get();
        return mh::ValueList{textValue(QStringLiteral("visible=%1").arg(w->isVisible() ? 1 : 0)),
                             textValue(QStringLiteral("title=") + w->windowTitle()),
                             textValue(QStringLiteral("status=") + w->statusBar()->currentMessage())};
    });
    commands->add("panelhub.grab", [](const mh::Value& path) {
        const bool ok = windowReachable() && !path.text().empty() &&
                        g_hub->window->grab().save(QString::fromStdString(path.text()), "PNG");
        return mh::ValueList{mh::Value(ok)};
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

    QString title = QString::fromStdString(iface->appInfo->displayName());
    if (title.isEmpty()) title = QString::fromStdString(iface->appInfo->appId());

    g_hub = new Hub;
    g_hub->window = std::make_unique<panelhub::MainWindow>(title, [commands](const QString& path) {
        commands->invoke("loadProject", mh::Value(path.toUtf8().constData()));
    });
    registerCommands(commands);
    if (qgetenv("ORX_COMMAND_STDIN") == "1")
        g_hub->console = std::make_unique<panelhub::CommandConsole>(commands, 0);

    orxmod::tearDownAtQuit(&tearDown);
    g_hub->window->show();
    MH_LOG(4, "main window shown");
    return 0;
}

extern "C" MH_EXPORT void mh_module_uninit() { orxmod::uninit(&tearDown, &forget); }
