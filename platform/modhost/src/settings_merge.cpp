/*
 * Carries out one save as a read, merge and replace under the file's lock, and offers a plain read
 * of all keys. The fresh text is parsed, the caller's changes are applied to that map, and the
 * result replaces the file. Each failure returns before the caller's map is touched, so the caller
 * can keep its changes and try again.
 */
#include "settings_merge.h"

#include "settings_changes.h"
#include "settings_file.h"

namespace mh::settings_merge {

bool writeChanges(const std::string& path, const SettingsChanges& changes,
                  std::chrono::milliseconds lockWait, const std::function<void()>& beforeReplace,
                  const Reporter& report, ini::Map& values) {
    // Writes go through a symbolic link to the file it names.
    const std::string target = settings_file::writeTarget(path);
    // Held until the function returns, so no other writer using this lock can slip in between the
    // read and the rename.
    settings_file::Lock fileLock(target, lockWait);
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
    text = std::string();  // a large file need not be held twice
    std::string error;
    // The new file is built from the parsed keys alone, so rejected lines would vanish with the
    // replacement. They are therefore put aside first, and a failure there stops the save. A clear
    // drops them along with the keys.
    if (!changes.clears() && !onDisk.rejected.empty()) {
        if (!settings_file::keepAside(target, onDisk.rejected, error)) {
            report(2, "settings: not saved, lines that are not settings cannot be kept aside: " +
                          error);
            return false;
        }
        report(2, "settings: moved " + std::to_string(onDisk.rejected.size()) +
                      " lines that are not settings to " + target + ".rejected");
    }
    changes.applyTo(onDisk.values);
    if (!settings_file::replace(target, ini::serialize(onDisk.values), beforeReplace, error)) {
        report(2, "settings: not saved, " + error);
        return false;
    }
    values = std::move(onDisk.values);
    return true;
}

bool readKeys(const std::string& path, const Reporter& report, ini::Map& values) {
    std::string text, error;
    switch (settings_file::readText(path, text, error)) {
        case settings_file::ReadResult::Missing:
            // A missing file counts as success with no keys, while an unreadable one leaves the
            // caller's map as it was.
            values.clear();
            return true;
        case settings_file::ReadResult::Unreadable:
            report(2, "settings: cannot read " + path + ": " + error);
            return false;
        case settings_file::ReadResult::Read:
            break;
    }
    values = ini::parse(text).values;
    return true;
}

}  // namespace mh::settings_merge
