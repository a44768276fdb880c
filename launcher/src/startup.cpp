#include "startup.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QLocale>
#include <QStringList>
#include <QTextCodec>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app_identity.h"
#include "command_line.h"
#include "host_settings.h"
#include "info_request.h"
#include "installer.h"
#include "mh/interface.h"
#include "module_guard.h"
#include "orx/machineid.h"
#include "orx/module_list.h"
#include "orx/translator.h"
#include "qt_log_bridge.h"

MH_DECLARE_SLOT()

namespace orx {
namespace {

// The exit code of a command line the program does not understand.
constexpr int kUsageError = 2;

void publishApplicationInfo() {
    mh::AppInfo* info = mh_iface->appInfo;
    info->setVersion(identity::kVersion);
    info->setBuildDate(identity::kBuildDate);
    info->setAppId(identity::kAppId);
    info->setDisplayName(identity::kDisplayName);
    info->setDescription(identity::kDescription);
    info->setCompany(identity::kCompany);
    info->setWebsite(identity::kWebsite);
}

void publishGlobalValues() {
    mh::AppInfo* info = mh_iface->appInfo;
    info->setValue("host", mh::Value(identity::kServiceHost), 0);
    info->setValue("channel_id", mh::Value(identity::kChannelId), 0);
    info->setValue("product_type", mh::Value(identity::kProductType), 0);
    info->setValue("release", mh::Value(identity::kRelease), 0);
    // Ends the process when the machine offers no identification at all.
    const std::string id = machineId();
    info->setValue("global_machineid", mh::Value(id.c_str()), 0);
}

void applyConsoleLogging() {
    const auto console = chooseConsole(*mh_iface->settings, mh_iface->logger->level());
    if (console) mh::StartMultiConsole(console->utf8, true, console->trace);
}

// The registered modules (orx_add_module), in load order.
std::vector<const char*> moduleList(bool debugBuild) {
    std::vector<const char*> names;
    for (const module_list::Entry& module : module_list::kModules)
        names.push_back(debugBuild ? module.debugName : module.name);
    return names;
}

void tellOnlyTheFirstOpens(const QStringList& further);

// Runs once on the GUI thread after the event loop has started, so that the
// modules receive the project with their windows up. The arguments are read
// again from the application: they keep characters that argv cannot hold.
void openProjectFromCommandLine() {
    const QStringList args = QCoreApplication::arguments();
    MH_LOG(5, "arg[0]: %s", args.value(0).toUtf8().constData());
    MH_LOG(5, "arg[1]: %s", args.value(1).toUtf8().constData());
    const FileArguments files = fileArguments(args);
    if (files.first.size() <= 4) return;
    const QByteArray utf8 = files.first.toUtf8();
    mh_iface->commands->invoke("loadProject", mh::Value(utf8.constData()));
    if (!files.further.isEmpty()) tellOnlyTheFirstOpens(files.further);
}

// One movie at a time: the files after the first are named in the window's
// status bar, so that none is left out silently.
void tellOnlyTheFirstOpens(const QStringList& further) {
    const QString names = further.join(QStringLiteral(", "));
    MH_LOG(2, "only the first file of the command line opens; not opened: %s",
           names.toUtf8().constData());
    if (!mh_iface->commands->has("panelhub.notice")) return;
    const QString text =
        QCoreApplication::translate("OrxAVEdit", "Only the first file opens; not opened: %1",
                                    "only_first_file")
            .arg(names);
    mh_iface->commands->invoke("panelhub.notice", mh::Value(text.toUtf8().constData()));
}

}  // namespace

int orxMain(int& argc, char** argv) {
    // Answered before anything starts: no display, no settings, no log.
    if (const auto code = answerInfoRequest(argc, argv, stdout)) return *code;
    installQtLogBridge();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication app(argc, argv);
    // The host names its folders and log file after the application.
    QCoreApplication::setApplicationName(QString::fromUtf8(identity::kAppId));
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 9));
    mh::InitModhost(argc, argv);
    flushEarlyQtMessages();

    Translator translator(nullptr);
    // Answers false (no compiled catalogue), yet Qt still consults it.
    QCoreApplication::installTranslator(&translator);
    QLocale::setDefault(QLocale(QLocale::C, QLocale::AnyCountry));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));

    const std::string appDir = QCoreApplication::applicationDirPath().toStdString();
    if (argc == 2) {
        if (std::strcmp(argv[1], "--uninstall") == 0) return runUninstall();
        if (std::strcmp(argv[1], "--install") == 0) return runInstall(appDir);
    }
    if (const auto option = unknownOption(argc, argv)) {
        std::fprintf(stderr, "OrxAVEdit: unknown option \"%s\"\n\n", option->c_str());
        printUsage(stderr);
        return kUsageError;
    }

    publishApplicationInfo();
    publishGlobalValues();
    if (wantsFineTimer(*mh_iface->settings)) mh_iface->system->setTimerResolution(true);

    std::thread(guardModuleDirectory, appDir).detach();

    std::vector<const char*> modules = moduleList(mh_iface->isDebugBuild());
    applyConsoleLogging();
    mh::LoadModules(modules.data(), static_cast<int>(modules.size()), true);
    std::atexit(mh::UninitModhost);

    if (argc > 1) QTimer::singleShot(100, Qt::PreciseTimer, openProjectFromCommandLine);
    return QApplication::exec();
}

}  // namespace orx
