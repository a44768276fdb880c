#pragma once
// The settings service: an INI file that changes are merged into, written by
// a worker thread of the store so that no caller waits for the disk.
//
// A change is in memory at once (get sees it) and goes to disk shortly after
// in one batch with the changes made around it; save() writes what is left
// and waits for it, and so does the destructor. Each write locks the settings
// file itself, re-reads it, applies this store's changes on top and replaces
// the file atomically (settings_merge.h), so threads and processes that write
// different keys never lose each other's keys, and a writer that stalls or
// dies cannot undo newer writes. A write that cannot get the lock in time
// writes nothing and keeps its changes for a later try. A file that exists
// but cannot be read is never written: the store runs on defaults in memory
// and says so. A very large file is read at start only in part (the first
// keys), and whole by the worker right after.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ini_codec.h"
#include "mh/interface.h"
#include "settings_changes.h"

namespace mh {

class InternPool;

class SettingsStore : public Settings {
public:
    // Reports problems (level, message) to the log once there is one.
    using Reporter = std::function<void(int, const std::string&)>;
    using Clock = std::chrono::steady_clock;

    // How long a write waits for another writer's lock before it gives up.
    static constexpr std::chrono::milliseconds kLockWait{10000};

    struct Limits {
        std::chrono::milliseconds lockWait = kLockWait;
        // A change waits this long for others to join its write...
        std::chrono::milliseconds quiet{50};
        // ...but never longer than this after the first change of the batch.
        std::chrono::milliseconds batchAtMost{500};
        // After a failed write the next try comes this much later (or at save).
        std::chrono::milliseconds retryPause{2000};
        // How much of the file is read when the store starts; the rest is
        // read by the worker, so that a huge file cannot stall the start.
        size_t startReadBytes = size_t{1} << 20;
    };

    SettingsStore(std::string filePath, InternPool& pool,
                  std::chrono::milliseconds lockWait = kLockWait);
    SettingsStore(std::string filePath, InternPool& pool, const Limits& limits);
    // Writes the changes not yet written, then stops the worker.
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::string get(const char* key, bool* found) override;
    void set(const char* key, const char* text) override;
    void putFirst(const char* key, const char* entry, int limit) override;
    void removeEntry(const char* key, const char* entry) override;
    const char* intern(const std::string& text) override;
    bool save() override;
    void clear() override;
    bool isDebug() override;

    // Problems met so far are reported at once, later ones as they happen.
    void setReporter(Reporter reporter);
    const std::string& filePath() const { return path_; }
    // The file was there but could not be read: it is left as it is.
    bool fileUnreadable() const { return unreadable_; }
    // Runs inside each write (on the worker) with the new file complete,
    // just before it replaces the old one (tests stop or kill a writer there).
    void setBeforeReplace(std::function<void()> hook);
    // How many times the file was written so far.
    int writes();

private:
    void readAtStart();
    // After a change to pending_; needs mutex_.
    void noteChange(bool wasIdle);
    // The worker's loop, and its two jobs; both need the lock, which they
    // release while they read or write the file.
    void run();
    void writePending(std::unique_lock<std::mutex>& lock);
    void readWhole(std::unique_lock<std::mutex>& lock);
    void report(int level, const std::string& message);

    const std::string path_;
    const Limits limits_;
    InternPool& pool_;
    bool unreadable_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;     // the worker: changes, save requests, stop
    std::condition_variable written_;  // save(): a write ended
    ini::Map values_;
    SettingsChanges pending_;  // changes not yet in the file
    Clock::time_point batchStart_, lastChange_, retryAt_;
    // Only the first part of the file was read; the worker reads it whole.
    bool partialView_ = false;
    uint64_t saveRequests_ = 0, savesServed_ = 0;
    bool lastWriteOk_ = true;
    bool refusalReported_ = false;
    bool stopping_ = false;
    int writes_ = 0;
    std::function<void()> beforeReplace_;

    std::mutex reportMutex_;
    Reporter reporter_;
    std::vector<std::pair<int, std::string>> unreported_;

    std::thread worker_;  // last: it starts once everything above is ready
};

}  // namespace mh
