#pragma once
// Helpers the editor modules share.
//
// How an editor module ends. Its widgets and threads must go while the
// application object still exists, so a module tears down when the event loop
// ends (aboutToQuit). The host's uninit runs at process exit, usually after
// that; if the event loop never ran, the application is gone by then and the
// widgets are left to the ending process: only the commands are taken back.

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <initializer_list>
#include <string>

#include "mh/interface.h"

namespace orxmod {

// Host commands may be invoked from any thread; widgets belong to the GUI thread.
inline bool onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs f on the GUI thread: at once when called there, else queued.
template <typename F>
void runOnGuiThread(F f) {
    if (onGuiThread())
        f();
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

inline void removeCommands(mh::Interface* host, std::initializer_list<const char*> names) {
    if (!host) return;
    for (const char* name : names) host->commands->remove(name);
}

// Reads a setting without writing a default for it (orxkeys::KeyMap's lookup:
// the keys.* settings exist only where the user changed a key).
inline std::function<bool(const std::string&, std::string*)> settingsLookup(
    mh::Settings* settings) {
    return [settings](const std::string& key, std::string* text) {
        bool found = false;
        if (settings) *text = settings->get(key.c_str(), &found);
        return found;
    };
}

// Registers the teardown for the end of the event loop.
inline void tearDownAtQuit(void (*tearDown)()) {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, tearDown);
}

// The body of mh_module_uninit: tearDown while the application exists, else
// forget (drop the commands and references without destroying widgets).
inline void uninit(void (*tearDown)(), void (*forget)()) {
    if (QCoreApplication::instance())
        tearDown();
    else
        forget();
}

}  // namespace orxmod
