#include "gui_for_text.h"

#include <cstdio>

namespace orxrender {

namespace {

// The reason of a failure is orxrender's one line on stderr; Qt's notes
// (XDG_RUNTIME_DIR not set, a font substituted) are left out as FFmpeg's are.
void onlyFatalMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "orxrender: %s\n", qUtf8Printable(message));
}

}  // namespace

std::unique_ptr<QGuiApplication> startGuiForText(const char* programName) {
    qInstallMessageHandler(onlyFatalMessages);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application keeps references to argc and argv for its whole life;
    // it is given only the program's name, so that none of orxrender's
    // options is ever taken for one of Qt's (-platform, -reverse, …).
    static int argc = 1;
    static char name[64] = {};
    static char* argv[2] = {name, nullptr};
    qstrncpy(name, programName ? programName : "orxrender", sizeof name);
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace orxrender
