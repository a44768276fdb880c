#include "settings_store.h"

#include <cstdlib>
#include <cstring>

#include "intern_pool.h"
#include "settings_file.h"

namespace mh {

SettingsStore::SettingsStore(std::string filePath, InternPool& pool,
                             std::chrono::milliseconds lockWait)
    : path_(std::move(filePath)), lockWait_(lockWait), pool_(pool) {
    std::string text, error;
    switch (settings_file::readText(path_, text, error)) {
        case settings_file::ReadResult::Missing:
            break;
        case settings_file::ReadResult::Unreadable:
            unreadable_ = true;
            report(2,
                   "settings: cannot read " + path_ + ": " + error +
                       "; running on defaults, and the file is left as it is (nothing is saved)");
            break;
        case settings_file::ReadResult::Read: {
            ini::Parsed parsed = ini::parse(text);
            if (!parsed.rejected.empty())
                report(2, "settings: " + std::to_string(parsed.rejected.size()) + " lines of " +
                              path_ + " are not settings; they are ignored and moved to " + path_ +
                              ".rejected at the next save");
            values_ = std::move(parsed.values);
            break;
        }
    }
}

std::string SettingsStore::get(const char* key, bool* found) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = key ? values_.find(key) : values_.end();
    if (found) *found = it != values_.end();
    return it != values_.end() ? it->second : std::string();
}

void SettingsStore::set(const char* key, const char* text) {
    if (!key || !*key) {
        report(2, "settings: a key must not be empty");
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string value = text ? text : "";
    values_[key] = value;
    pending_[key] = value;
    persistLocked();
}

const char* SettingsStore::intern(const std::string& text) { return pool_.intern(text); }

bool SettingsStore::save() {
    std::lock_guard<std::mutex> lock(mutex_);
    return persistLocked();
}

void SettingsStore::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
    pending_.clear();
    clearPending_ = true;
}

bool SettingsStore::isDebug() {
    bool found = false;
    const std::string text = get("debug", &found);
    return found && std::strtoll(text.c_str(), nullptr, 10) != 0;
}

void SettingsStore::setReporter(Reporter reporter) {
    std::vector<std::pair<int, std::string>> early;
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        reporter_ = reporter;
        early.swap(unreported_);
    }
    if (reporter)
        for (const auto& [level, message] : early) reporter(level, message);
}

void SettingsStore::report(int level, const std::string& message) {
    Reporter reporter;
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        if (!reporter_) {
            unreported_.emplace_back(level, message);
            return;
        }
        reporter = reporter_;
    }
    reporter(level, message);
}

void SettingsStore::setBeforeReplace(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    beforeReplace_ = std::move(hook);
}

bool SettingsStore::persistLocked() {
    if (unreadable_) {
        if (!refusalReported_)
            report(2, "settings: not saved: " + path_ + " could not be read and is not replaced");
        refusalReported_ = true;
        return false;
    }
    // Writes go through a symbolic link to the file it names.
    const std::string target = settings_file::writeTarget(path_);
    settings_file::Lock fileLock(target, lockWait_);
    if (!fileLock.held()) {
        report(2, "settings: not saved, " + fileLock.error() +
                      "; the changes are kept for the next save");
        return false;
    }
    if (const int removed = settings_file::removeStaleTemporaries(target))
        report(4,
               "settings: removed " + std::to_string(removed) + " files left by writers that died");

    // Read under the lock right before the replacement: whatever another
    // writer saved meanwhile is kept, and only our own changes go on top.
    std::string text;
    if (!fileLock.read(text)) {
        report(2, "settings: not saved, cannot read " + target + ": " + fileLock.error());
        return false;
    }
    ini::Parsed onDisk = ini::parse(text);
    ini::Map merged;
    if (!clearPending_) merged = std::move(onDisk.values);
    for (const auto& [key, value] : pending_) {
        if (value)
            merged[key] = *value;
        else
            merged.erase(key);
    }
    std::string error;
    if (!clearPending_ && !onDisk.rejected.empty()) {
        if (!settings_file::keepAside(target, onDisk.rejected, error)) {
            report(2, "settings: not saved, lines that are not settings cannot be kept aside: " +
                          error);
            return false;
        }
        report(2, "settings: moved " + std::to_string(onDisk.rejected.size()) +
                      " lines that are not settings to " + target + ".rejected");
    }
    if (!settings_file::replace(target, ini::serialize(merged), beforeReplace_, error)) {
        // The changes stay pending and go out with the next successful write.
        report(2, "settings: not saved, " + error);
        return false;
    }
    values_ = std::move(merged);
    pending_.clear();
    clearPending_ = false;
    return true;
}

}  // namespace mh
