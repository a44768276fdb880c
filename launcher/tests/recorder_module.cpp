// A stand-in editor module for the launcher's tests. It writes what a module
// receives from the launcher (published information and values, application
// state at load time, the "loadProject" argument and when it arrives) as
// "key=value" lines to the file named by ORX_TEST_RECORD, and quits the
// application after "loadProject" or after ORX_TEST_QUIT_AFTER_MS (default
// 1000 ms) of event loop.

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QLocale>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mh/interface.h"

namespace {

mh::Interface* host = nullptr;

void record(const std::string& key, const std::string& value) {
    const char* path = std::getenv("ORX_TEST_RECORD");
    if (!path) return;
    // Opened per line so that every line is on disk even if the process is ended abruptly.
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s=%s\n", key.c_str(), value.c_str());
        std::fclose(f);
    }
}

void markLog(const char* what) {
    host->logger->log(2, "mh", "recorder", __LINE__, "\"recorder: %s\"\n", what);
}

std::string describe(const mh::Value& v) {
    switch (v.kind()) {
        case mh::Value::Kind::None:
            return "none";
        case mh::Value::Kind::Integer:
            return "int:" + v.toText();
        case mh::Value::Kind::Boolean:
            return "bool:" + v.toText();
        case mh::Value::Kind::Text:
            return "text:" + v.text();
    }
    return "?";
}

int loopLevel() { return static_cast<int>(QThread::currentThread()->loopLevel()); }

void recordStartState() {
    record("init.loopLevel", std::to_string(loopLevel()));
    const mh::AppInfo& info = *host->appInfo;
    record("version", info.version());
    record("buildDate", info.buildDate());
    record("appId", info.appId());
    record("displayName", info.displayName());
    record("description", info.description());
    record("company", info.company());
    record("website", info.website());
    for (const char* key :
         {"host", "channel_id", "product_type", "release", "global_machineid", "language"})
        record(std::string("value.") + key, describe(info.value(key)));
    record("logLevel", std::to_string(host->logger->level()));
    record("fineTimer", host->system->timerResolutionFine() ? "1" : "0");
    record("highDpi", QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling) &&
                              QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps)
                          ? "1"
                          : "0");
    const QFont font = QApplication::font();
    record("font", font.family().toStdString() + "/" + std::to_string(font.pointSize()));
    record("locale", QLocale().name().toStdString());
    record("localeCodec", QTextCodec::codecForLocale()->name().toStdString());
    record("tr.err_open",
           QCoreApplication::translate("orxa::PlayerItem2", "Could not open (%1)", "err_open")
               .toStdString());
}

}  // namespace

extern "C" MH_EXPORT int mh_module_init(mh::Interface* iface) {
    host = iface;
    markLog("init");
    recordStartState();

    host->commands->add("loadProject", [](const mh::Value& argument) {
        markLog("loadProject");
        record("loadProject", describe(argument));
        record("loadProject.loopLevel", std::to_string(loopLevel()));
        QCoreApplication::quit();
        return mh::ValueList{};
    });
    QTimer::singleShot(0, [] { record("loop", "started"); });

    const char* quitAfter = std::getenv("ORX_TEST_QUIT_AFTER_MS");
    QTimer::singleShot(quitAfter ? std::atoi(quitAfter) : 1000, [] {
        record("quit", "timer");
        QCoreApplication::quit();
    });
    return 0;
}

extern "C" MH_EXPORT void mh_module_uninit() { record("uninit", "1"); }
