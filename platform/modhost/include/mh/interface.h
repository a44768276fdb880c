#pragma once
// The module host: the services that the program, the libraries and the editor
// modules reach through one mh::Interface pointer per source file.
//
// Each source file that talks to the host keeps its own slot:
//
//     MH_DECLARE_SLOT();                 // at namespace scope, once per file
//     MH_LOG(2, "opened %s", path);      // skipped while the slot is empty
//     mh_iface->settings->get(...);      // other calls use the slot directly
//
// The slot registers itself at static initialisation with __Init_CD_Later__;
// mh::InitModhost fills every registered slot, and a slot registered after
// that (a library loaded later) is filled at once. Every service is safe to
// call from several threads at once.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

#include "mh/export.h"
#include "mh/value.h"

namespace mh {

// Identity of the application and the global values published for the modules.
class MH_API AppInfo {
public:
    virtual ~AppInfo() = default;
    virtual void setVersion(const char* text) = 0;
    virtual void setBuildDate(const char* text) = 0;
    virtual void setAppId(const char* text) = 0;
    virtual void setDisplayName(const char* text) = 0;
    virtual void setDescription(const char* text) = 0;
    virtual void setCompany(const char* text) = 0;
    virtual void setWebsite(const char* text) = 0;
    // Stores a copy of the value under the key; flags are reserved (0).
    virtual void setValue(const char* key, const Value& value, int flags) = 0;

    virtual std::string version() const = 0;
    virtual std::string buildDate() const = 0;
    virtual std::string appId() const = 0;
    virtual std::string displayName() const = 0;
    virtual std::string description() const = 0;
    virtual std::string company() const = 0;
    virtual std::string website() const = 0;
    // The value published under the key; a None value when there is none.
    virtual Value value(const char* key) const = 0;
};

// Levels: 1 aborting failures, 2 warnings and notices, 4 and 5 details, 9 all
// (trace). A line is written when its level is at most the configured level.
class MH_API Logger {
public:
    virtual ~Logger() = default;
    virtual void log(int level, const char* tag, const char* file, int line, const char* format,
                     ...) __attribute__((format(printf, 6, 7))) = 0;
    virtual void vlog(int level, const char* tag, const char* file, int line, const char* format,
                      va_list args) = 0;
    virtual int level() const = 0;
    virtual void setLevel(int level) = 0;
    // Writes everything buffered to the log file.
    virtual void flush() = 0;
};

// The persistent settings store: text values by key (numbers and booleans as
// decimal text). A set is seen by get at once and written to disk shortly
// after, off the caller's thread, in batches; save writes what is left.
class MH_API Settings {
public:
    virtual ~Settings() = default;
    // The key's text; *found (when given) tells whether the key exists.
    virtual std::string get(const char* key, bool* found) = 0;
    virtual void set(const char* key, const char* text) = 0;
    // A list-valued setting (mh/setting_list.h): puts the entry first and
    // once, keeping at most `limit` entries. Written as an edit of the list
    // that the file holds then, so entries added by others meanwhile stay.
    virtual void putFirst(const char* key, const char* entry, int limit);
    // Takes the entry out of a list-valued setting, written the same way.
    virtual void removeEntry(const char* key, const char* entry);
    // A host-owned copy of the text that lives until the host is shut down.
    virtual const char* intern(const std::string& text) = 0;
    // Writes every change made so far to disk and waits for it; false when
    // the file cannot be written (the changes are kept for a later write).
    virtual bool save() = 0;
    // Removes every key; on disk with the next write, at the latest at save.
    virtual void clear() = 0;
    // The setting "debug" reads as a non-zero number.
    virtual bool isDebug() = 0;
};

// The global value that the host publishes when the settings file exists but
// cannot be read: its path as text. The store then runs on defaults and never
// saves over the file; the main window tells the user once.
constexpr const char kSettingsUnreadableValue[] = "settings.unreadable";
// The folder of the settings file (the user's configuration folder of the
// program), as text: modules keep files of their own there.
constexpr const char kConfigDirValue[] = "paths.config";

// Trace scopes: enter returns a token, leave logs the scope's duration at level 9.
class MH_API Tracer {
public:
    virtual ~Tracer() = default;
    virtual uint64_t enter(const char* function, const char* file, int line, int flags) = 0;
    virtual void leave(int line, uint64_t token) = 0;
};

// Named commands that modules register and anyone may invoke.
class MH_API Commands {
public:
    using Handler = std::function<ValueList(const Value&)>;
    virtual ~Commands() = default;
    // Registers (or replaces) the handler for a name.
    virtual void add(const char* name, Handler handler) = 0;
    virtual void remove(const char* name) = 0;
    virtual bool has(const char* name) const = 0;
    // Runs the handler on the calling thread; an unknown name logs a warning
    // and gives an empty list.
    virtual ValueList invoke(const char* name, const Value& argument) = 0;
};

class MH_API System {
public:
    virtual ~System() = default;
    // Deletes a directory tree (UTF-8 path) without following symbolic links.
    // Refuses a path that is not absolute or holds a ".." component, the
    // filesystem root, the user's home ($HOME and the password database's)
    // and the application directory (and anything containing them), and
    // anything inside the application directory, judged both on the path and
    // on where it leads once resolved; false when refused or failed.
    virtual bool removeDir(const char* utf8Path) = 0;
    // The owner of cache folders (thumbnails, proxies): makes the folder with
    // a marker file, or takes an existing one that is marked or empty; false
    // (and a log line saying why) for any other. Same guards as removeDir.
    virtual bool makeCacheDir(const char* utf8Path) = 0;
    // Deletes a cache folder only while it carries the marker that
    // makeCacheDir wrote; leaves an unmarked folder, a link or a file in place
    // and logs what it left and why. Same guards as removeDir; false unless
    // a folder was deleted.
    virtual bool removeCacheDir(const char* utf8Path) = 0;
    // Asks for a fine system timer; true once granted.
    virtual bool setTimerResolution(bool fine) = 0;
    virtual bool timerResolutionFine() const = 0;
    // The folder that holds the program (and modules/, language/).
    virtual std::string applicationDir() const = 0;
};

class MH_API Strings {
public:
    virtual ~Strings() = default;
    // Each byte of text as two characters of the 16-character alphabet
    // (high nibble first); flags are reserved (0).
    virtual std::string encode(const std::string& text, const char* alphabet, int flags) = 0;
    // A one-way hash (SHA-256, lowercase hex) of the text; host-owned.
    virtual const char* transform(const std::string& text) = 0;
};

struct MH_API Interface {
    AppInfo* appInfo = nullptr;
    Logger* logger = nullptr;
    Settings* settings = nullptr;
    Tracer* tracer = nullptr;  // may be null: callers skip trace scopes then
    Commands* commands = nullptr;
    System* system = nullptr;
    Strings* strings = nullptr;
    // True only when the environment has ORX_DEBUG_BUILD=1 ("0" or unset:
    // false), whatever the host's own build type, so behaviour is predictable.
    bool (*isDebugBuild)() = nullptr;
};

// Starts the host: settings, logger, services; fills every registered slot.
MH_API void InitModhost(int argc, char** argv);
// Stops the host: runs each started module's optional mh_module_uninit (the
// modules stay mapped), flushes the log, empties the slots. Safe to call more
// than once; InitModhost may start the host again afterwards.
MH_API void UninitModhost();
// Loads count modules from the modules folder beside the program. A ".dll"
// name is mapped to the platform's module file ("Name.dll" -> "Name.so").
// Each module's entry point
//     extern "C" int mh_module_init(mh::Interface*);
// runs on the calling thread; non-zero means the module refused to start.
// A missing or broken module is logged and skipped. Returns how many loaded.
// With `required` false, nothing is logged above level 4 for missing ones.
MH_API int LoadModules(const char** names, int count, bool required);
// Sends log lines to standard error as well (utf8: write UTF-8 unchanged, as
// this platform always does; colour: colour by level; trace: level-9 lines
// too). Called before InitModhost, it takes effect when the host starts.
MH_API void StartMultiConsole(bool utf8, bool colour, bool trace);
// The host's interface, or null before InitModhost / after UninitModhost.
MH_API Interface* GetInterface();

}  // namespace mh

// Registers a slot; the host fills it now if it is running, else at InitModhost.
// The host keeps the slot's address for good: slots have static storage.
extern "C" MH_API int __Init_CD_Later__(mh::Interface** slot);

// Entry point every module exports (and an optional one run at unload).
extern "C" {
typedef int (*mh_module_init_fn)(mh::Interface*);
typedef void (*mh_module_uninit_fn)();
}

#define MH_BASENAME_(path) (__builtin_strrchr(path, '/') ? __builtin_strrchr(path, '/') + 1 : path)

// One slot per source file, registered at static initialisation.
#define MH_DECLARE_SLOT()                                                          \
    namespace {                                                                    \
    mh::Interface* mh_iface = nullptr;                                             \
    [[maybe_unused]] const int mh_iface_registered = __Init_CD_Later__(&mh_iface); \
    }

// The one log call of the house: tag "mh", this file, this line, and the
// message between two double quotes followed by a line feed; skipped while
// the slot is empty.
#define MH_LOG(level, msg, ...) \
    MH_LOG_AT(level, MH_BASENAME_(__FILE__), __LINE__, msg, ##__VA_ARGS__)

// The same with the source name and line given: for log lines whose site the
// log's readers match on, so it must not move with the code.
#define MH_LOG_AT(level, source, line, msg, ...)                                    \
    do {                                                                            \
        if (mh_iface)                                                               \
            mh_iface->logger->log((level), "mh", (source), (line), "\"" msg "\"\n", \
                                  ##__VA_ARGS__);                                   \
    } while (0)

// A trace scope; skipped while the slot or the host's tracer is missing.
#define MH_TRACE_ENTER(name, line) \
    ((mh_iface && mh_iface->tracer) ? mh_iface->tracer->enter((name), "", (line), 0) : 0)
#define MH_TRACE_LEAVE(line, token)                                                 \
    do {                                                                            \
        if (mh_iface && mh_iface->tracer) mh_iface->tracer->leave((line), (token)); \
    } while (0)
