// The host's life cycle: InitModhost builds the services and publishes them to
// every slot, UninitModhost stops the modules and withdraws them again.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app_info.h"
#include "commands.h"
#include "intern_pool.h"
#include "logger.h"
#include "mh/interface.h"
#include "modules.h"
#include "paths.h"
#include "settings_store.h"
#include "slot_registry.h"
#include "strings_service.h"
#include "system_service.h"
#include "tracer.h"

namespace mh {
namespace {

bool debugBuildAnswer() {
    const char* v = std::getenv("ORX_DEBUG_BUILD");
    return v && std::string(v) == "1";
}

// A whole number from text, or nothing for anything else.
std::optional<int> parseLevel(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < 0 || v > 99) return std::nullopt;
    return static_cast<int>(v);
}

int configuredLevel(SettingsStore& settings) {
    const char* env = std::getenv("ORX_LOG_LEVEL");
    if (auto level = parseLevel(env ? env : "")) return *level;
    bool found = false;
    const std::string text = settings.get("log.level", &found);
    if (auto level = parseLevel(found ? text : "")) return *level;
    return SpdLogger::kDefaultLevel;
}

struct Host {
    InternPool pool;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SpdLogger> logger;
    AppInfoStore appInfo;
    std::unique_ptr<TraceLog> tracer;
    std::unique_ptr<CommandTable> commands;
    std::unique_ptr<SystemTools> system;
    std::unique_ptr<StringTools> strings;
    std::unique_ptr<ModuleLoader> modules;
    Interface iface;

    Host() {
        const std::string configDir = paths::configDir();
        const bool haveConfigDir = paths::makePrivateDirs(configDir);
        settings = std::make_unique<SettingsStore>(configDir + "/settings.ini", pool);
        appInfo.setValue(kConfigDirValue, Value(configDir.c_str()), 0);
        if (settings->fileUnreadable())
            appInfo.setValue(kSettingsUnreadableValue, Value(settings->filePath().c_str()), 0);
        std::string logProblem;
        logger =
            std::make_unique<SpdLogger>(paths::logDir(), configuredLevel(*settings), &logProblem);
        SpdLogger* log = logger.get();
        settings->setReporter([log](int level, const std::string& message) {
            log->log(level, "mh", __FILE__, __LINE__, "%s", message.c_str());
        });
        if (!haveConfigDir)
            log->log(2, "mh", __FILE__, __LINE__, "cannot create the settings folder %s",
                     configDir.c_str());
        if (!logProblem.empty()) {
            // Without a log file the line would reach nobody until a console starts.
            std::fprintf(stderr, "%s: %s\n", paths::programName().c_str(), logProblem.c_str());
            log->log(2, "mh", __FILE__, __LINE__, "%s", logProblem.c_str());
        }

        tracer = std::make_unique<TraceLog>(*log);
        commands = std::make_unique<CommandTable>(*log);
        system = std::make_unique<SystemTools>(*log);
        strings = std::make_unique<StringTools>(*log, pool);
        modules = std::make_unique<ModuleLoader>(*log, system->applicationDir() + "/modules");

        iface.appInfo = &appInfo;
        iface.logger = log;
        iface.settings = settings.get();
        iface.tracer = tracer.get();
        iface.commands = commands.get();
        iface.system = system.get();
        iface.strings = strings.get();
        iface.isDebugBuild = &debugBuildAnswer;
    }
};

struct ConsoleRequest {
    bool colour;
    bool trace;
};

struct Lifecycle {
    std::recursive_mutex mutex;
    Host* active = nullptr;
    // Stopped hosts stay alive: another thread may still be inside one of
    // their services, and their interned texts stay valid.
    std::vector<std::unique_ptr<Host>> retired;
    std::optional<ConsoleRequest> console;
};

// Never destroyed, so that a late UninitModhost at exit finds it intact.
Lifecycle& lifecycle() {
    static Lifecycle* l = new Lifecycle;
    return *l;
}

}  // namespace

void InitModhost(int argc, char** argv) {
    Lifecycle& l = lifecycle();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (l.active) return;
    auto host = std::make_unique<Host>();
    if (l.console) host->logger->addConsole(l.console->colour, l.console->trace);
    l.active = host.get();
    l.retired.push_back(std::move(host));
    slots::publish(&l.active->iface);
    l.active->logger->log(4, "mh", __FILE__, __LINE__,
                          "module host started (%d arguments), settings %s", argc,
                          l.active->settings->filePath().c_str());
}

void UninitModhost() {
    Lifecycle& l = lifecycle();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    Host* host = l.active;
    if (!host) return;
    host->modules->uninitAll();  // modules may still log while they stop
    // The settings' writer works in batches: what it has not written yet goes now.
    if (!host->settings->save())
        host->logger->log(2, "mh", __FILE__, __LINE__, "settings: changes not saved at exit");
    host->logger->log(4, "mh", __FILE__, __LINE__, "module host stopped");
    slots::withdraw();
    l.active = nullptr;
    host->logger->shutdown();
}

int LoadModules(const char** names, int count, bool required) {
    Host* host = nullptr;
    {
        Lifecycle& l = lifecycle();
        std::lock_guard<std::recursive_mutex> lock(l.mutex);
        host = l.active;
    }
    if (!host) return 0;
    // Without the life-cycle lock: a module's entry point may call the host.
    return host->modules->load(names, count, required, &host->iface);
}

void StartMultiConsole(bool utf8, bool colour, bool trace) {
    Lifecycle& l = lifecycle();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    l.console = ConsoleRequest{colour, trace};
    if (l.active) l.active->logger->addConsole(colour, trace);
}

Interface* GetInterface() { return slots::current(); }

}  // namespace mh
