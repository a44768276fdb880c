#pragma once
// The settings service: an INI file that every change is merged into at once.
//
// Each write takes an advisory lock on "<file>.lock", re-reads the file, applies
// this store's changes on top and replaces the file atomically (a private
// temporary file renamed over it), so threads and processes that write
// different keys never lose each other's keys.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ini_codec.h"
#include "mh/interface.h"

namespace mh {

class InternPool;

class SettingsStore : public Settings {
public:
    // Reports problems (level, message) to the log once there is one.
    using Reporter = std::function<void(int, const std::string&)>;

    SettingsStore(std::string filePath, InternPool& pool);

    std::string get(const char* key, bool* found) override;
    void set(const char* key, const char* text) override;
    const char* intern(const std::string& text) override;
    bool save() override;
    void clear() override;
    bool isDebug() override;

    // Problems met so far are reported at once, later ones as they happen.
    void setReporter(Reporter reporter);
    const std::string& filePath() const { return path_; }

private:
    // Merges the pending changes into the file; needs mutex_.
    bool persistLocked();
    // The file's keys; false when it exists but cannot be read.
    bool readFile(ini::Map& out);
    bool writeFile(const ini::Map& values);
    void report(int level, const std::string& message);

    const std::string path_;
    InternPool& pool_;
    std::mutex mutex_;
    ini::Map values_;
    // Changes not yet in the file (a value, or nullopt for a removed key).
    std::map<std::string, std::optional<std::string>> pending_;
    bool clearPending_ = false;

    std::mutex reportMutex_;
    Reporter reporter_;
    std::vector<std::pair<int, std::string>> unreported_;
};

}  // namespace mh
