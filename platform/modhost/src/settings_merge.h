#pragma once
// The write of the settings store: the store's changes merged into the file
// that is on disk at that moment, under the file's lock, so that writers in
// several threads and processes never lose each other's keys.

#include <chrono>
#include <functional>
#include <string>

#include "ini_codec.h"

namespace mh {

class SettingsChanges;

namespace settings_merge {

using Reporter = std::function<void(int, const std::string&)>;

// Locks `path` (waiting at most `lockWait` for another writer), re-reads it,
// applies `changes` and replaces the file atomically; `beforeReplace` runs
// with the new file complete. On success `values` holds the keys as written.
// On failure nothing is written and the reason goes to `report`.
bool writeChanges(const std::string& path, const SettingsChanges& changes,
                  std::chrono::milliseconds lockWait, const std::function<void()>& beforeReplace,
                  const Reporter& report, ini::Map& values);

// The keys of the whole file, read without its lock (replacements are atomic).
bool readKeys(const std::string& path, const Reporter& report, ini::Map& values);

}  // namespace settings_merge
}  // namespace mh
