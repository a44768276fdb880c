#pragma once
// How an editor module ends. Its widgets and threads must go while the
// application object still exists, so a module tears down when the event loop
// ends (aboutToQuit). The host's uninit runs at process exit, usually after
// that; if the event loop never ran, the application is gone by then and the
// widgets are left to the ending process: only the commands are taken back.

#include <QCoreApplication>
#include <initializer_list>

#include "mh/interface.h"

namespace orxmod {

inline void removeCommands(mh::Interface* host, std::initializer_list<const char*> names) {
    if (!host) return;
    for (const char* name : names) host->commands->remove(name);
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
