#pragma once
// The settings service: an INI file that every change is merged into at once.
//
// Each write locks the settings file itself, re-reads it, applies this
// store's changes on top and replaces the file atomically (settings_file.h),
// so threads and processes that write different keys never lose each other's
// keys, and a writer that stalls or dies cannot undo newer writes. A writer
// that cannot get the lock in time writes nothing and keeps its changes for
// the next save. A file that exists but cannot be read is never written: the
// store runs on defaults in memory and says so.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ini_codec.h"
#include "mh/interface.h"

namespace mh {

class InternPool;

class SettingsStore : public Settings {
public:
    // Reports problems (level, message) to the log once there is one.
    using Reporter = std::function<void(int, const std::string&)>;

    // How long a write waits for another writer's lock before it gives up.
    static constexpr std::chrono::milliseconds kLockWait{10000};

    SettingsStore(std::string filePath, InternPool& pool,
                  std::chrono::milliseconds lockWait = kLockWait);

    std::string get(const char* key, bool* found) override;
    void set(const char* key, const char* text) override;
    const char* intern(const std::string& text) override;
    bool save() override;
    void clear() override;
    bool isDebug() override;

    // Problems met so far are reported at once, later ones as they happen.
    void setReporter(Reporter reporter);
    const std::string& filePath() const { return path_; }
    // The file was there but could not be read: it is left as it is.
    bool fileUnreadable() const { return unreadable_; }
    // Runs inside each write with the new file complete, just before it
    // replaces the old one (tests stop or kill a writer there).
    void setBeforeReplace(std::function<void()> hook);

private:
    // Merges the pending changes into the file; needs mutex_.
    bool persistLocked();
    void report(int level, const std::string& message);

    const std::string path_;
    const std::chrono::milliseconds lockWait_;
    InternPool& pool_;
    bool unreadable_ = false;

    std::mutex mutex_;
    ini::Map values_;
    // Changes not yet in the file (a value, or nullopt for a removed key).
    std::map<std::string, std::optional<std::string>> pending_;
    bool clearPending_ = false;
    bool refusalReported_ = false;
    std::function<void()> beforeReplace_;

    std::mutex reportMutex_;
    Reporter reporter_;
    std::vector<std::pair<int, std::string>> unreported_;
};

}  // namespace mh
