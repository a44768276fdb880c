/*
 * Keeps the settings in memory for quick reads and lets one worker thread do the file writes. A
 * change goes both into the values in memory and into a pending batch; the worker writes the batch
 * after a quiet spell, or at once when a save is asked for. The mutex guards this shared state but
 * is released during file work, so changes may arrive meanwhile and are applied on top afterwards.
 * A file that could not be read at start is never written.
 */
#include "settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "intern_pool.h"
#include "settings_file.h"
#include "settings_merge.h"

namespace mh {
namespace {

// Adding half a megabyte before the shift rounds to the nearest: 1.5 MB (1572864 bytes) gives 2,
// one byte less gives 1.
std::string megabytes(size_t bytes) {
    return std::to_string((bytes + (size_t{1} << 19)) >> 20) + " MB";
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath, InternPool& pool,
                             std::chrono::milliseconds lockWait)
    : SettingsStore(std::move(filePath), pool, [lockWait] {
          Limits limits;
          limits.lockWait = lockWait;
          return limits;
      }()) {}

SettingsStore::SettingsStore(std::string filePath, InternPool& pool, const Limits& limits)
    : path_(std::move(filePath)), limits_(limits), pool_(pool) {
    // Runs before the worker exists, so it may fill the members without the mutex.
    readAtStart();
    worker_ = std::thread([this] { run(); });
}

SettingsStore::~SettingsStore() {
    {
        // Set under the mutex so that the worker cannot check the flag, miss the change and then
        // sleep through the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The worker makes a last attempt to write pending changes before it ends, so this can take as
    // long as that write, lock wait included.
    worker_.join();
}

void SettingsStore::readAtStart() {
    std::string text, error;
    size_t size = 0;
    switch (settings_file::readText(path_, text, error, limits_.startReadBytes, &size)) {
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
            // The size is that of the whole file, so the flag is set just when part of it was left
            // unread.
            partialView_ = size > limits_.startReadBytes;
            if (partialView_)
                report(2, "settings: " + path_ + " holds " + megabytes(size) + ", more than the " +
                              megabytes(limits_.startReadBytes) + " read at start: its first " +
                              std::to_string(values_.size()) +
                              " keys are used until the rest is read in the background; no key "
                              "of the file is lost when it is written");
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
    const std::string value = text ? text : "";
    std::lock_guard<std::mutex> lock(mutex_);
    // A key that the part read at start lacks may still be in the file: the
    // first value given to it is then taken for the default it is.
    const bool unseen = partialView_ && values_.find(key) == values_.end();
    values_[key] = value;
    if (unreadable_) return;
    // Taken before the change is recorded: only the first change of a batch may start the batch's
    // clock.
    const bool wasIdle = pending_.empty();
    pending_.set(key, value, unseen);
    noteChange(wasIdle);
}

void SettingsStore::putFirst(const char* key, const char* entry, int limit) {
    if (!key || !*key || !entry || !*entry) return;
    const ListEdit edit{ListEdit::Kind::PutFirst, entry, limit};
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = edit.applyTo(values_[key]);
    if (unreadable_) return;
    const bool wasIdle = pending_.empty();
    pending_.edit(key, edit);
    noteChange(wasIdle);
}

void SettingsStore::removeEntry(const char* key, const char* entry) {
    if (!key || !*key || !entry) return;
    const ListEdit edit{ListEdit::Kind::Remove, entry, 0};
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(key);
    // A key missing from memory is not created, yet the edit is still recorded below, because the
    // file may hold the key by the time it is written.
    if (it != values_.end()) it->second = edit.applyTo(it->second);
    if (unreadable_) return;
    const bool wasIdle = pending_.empty();
    pending_.edit(key, edit);
    noteChange(wasIdle);
}

void SettingsStore::noteChange(bool wasIdle) {
    lastChange_ = Clock::now();
    if (wasIdle) batchStart_ = lastChange_;
    wake_.notify_all();
}

const char* SettingsStore::intern(const std::string& text) { return pool_.intern(text); }

bool SettingsStore::save() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (unreadable_) {
        if (!refusalReported_)
            report(2, "settings: not saved: " + path_ + " could not be read and is not replaced");
        refusalReported_ = true;
        return false;
    }
    // Each call gets its own number and waits until that number is served. With nothing pending
    // the worker answers at once with success.
    const uint64_t ticket = ++saveRequests_;
    wake_.notify_all();
    written_.wait(lock, [&] { return savesServed_ >= ticket; });
    return lastWriteOk_;
}

void SettingsStore::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
    if (unreadable_) return;
    // Written with the next write, at the latest by save(): no write of its own.
    if (pending_.empty()) batchStart_ = lastChange_ = Clock::now();
    pending_.clearAll();
}

bool SettingsStore::isDebug() {
    bool found = false;
    const std::string text = get("debug", &found);
    // "1" and "-1" turn it on; "0", an empty value and text without a leading number do not.
    return found && std::strtoll(text.c_str(), nullptr, 10) != 0;
}

int SettingsStore::writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void SettingsStore::setReporter(Reporter reporter) {
    std::vector<std::pair<int, std::string>> early;
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        reporter_ = reporter;
        early.swap(unreported_);
    }
    // Called without the mutex, so the reporter may itself cause further reports without a
    // deadlock.
    if (reporter)
        for (const auto& [level, message] : early) reporter(level, message);
}

void SettingsStore::report(int level, const std::string& message) {
    Reporter reporter;
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        if (!reporter_) {
            // Messages from before a reporter is set, such as those of the read at start, wait
            // here and are delivered by setReporter.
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

void SettingsStore::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Recomputed in each round, as is everything below, because the waits and the file work
        // let go of the mutex.
        const bool saveWanted = saveRequests_ > savesServed_;
        if (pending_.empty()) {
            if (saveWanted) {
                savesServed_ = saveRequests_;
                lastWriteOk_ = true;
                written_.notify_all();
            } else if (stopping_) {
                // Comes after the check for a save, so a waiting caller is answered before the
                // thread ends, and before readWhole, which would be wasted on a store that is
                // closing.
                return;
            } else if (partialView_) {
                readWhole(lock);
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        if (stopping_) {
            writePending(lock);  // one last try: nobody is left to retry later
            return;
        }
        // If quiet were 1 s and batchAtMost 5 s, changes every half second from time 0 would keep
        // moving the first limit, and the second forces a write at 5 s. After a failure retryAt_
        // can only push this later; a requested save ignores both.
        const Clock::time_point due = std::max(
            std::min(lastChange_ + limits_.quiet, batchStart_ + limits_.batchAtMost), retryAt_);
        if (!saveWanted && Clock::now() < due)
            wake_.wait_until(lock, due);
        else
            writePending(lock);
    }
}

void SettingsStore::writePending(std::unique_lock<std::mutex>& lock) {
    SettingsChanges batch = std::move(pending_);
    // A moved-from batch has no promised contents, so a new one is assigned.
    pending_ = SettingsChanges();
    // Every save asked for so far wants no more than this batch.
    const uint64_t serves = saveRequests_;
    const std::function<void()> hook = beforeReplace_;
    const auto reporter = [this](int level, const std::string& m) { report(level, m); };
    // Waiting for the file lock and the disk may be slow, and get() and set() must not stand still
    // meanwhile.
    lock.unlock();
    ini::Map written;
    const bool ok =
        settings_merge::writeChanges(path_, batch, limits_.lockWait, hook, reporter, written);
    lock.lock();
    if (ok) {
        // Memory becomes the file as written, with the changes made meanwhile.
        std::swap(values_, written);
        // Changes made during the write are in pending_ but not in the file just written; without
        // this they would disappear from memory until the next write.
        pending_.applyTo(values_);
        partialView_ = false;
        ++writes_;
        retryAt_ = Clock::time_point();
    } else {
        // The failed batch goes beneath the newer changes, so nothing is lost and the later change
        // to a key still comes last.
        pending_.keepUnder(std::move(batch));
        retryAt_ = Clock::now() + limits_.retryPause;
    }
    savesServed_ = std::max(savesServed_, serves);
    lastWriteOk_ = ok;
    written_.notify_all();
    lock.unlock();
    written = ini::Map();  // the old keys, freed without holding up get()
    lock.lock();
}

void SettingsStore::readWhole(std::unique_lock<std::mutex>& lock) {
    const auto reporter = [this](int level, const std::string& m) { report(level, m); };
    lock.unlock();
    ini::Map whole;
    const bool ok = settings_merge::readKeys(path_, reporter, whole);
    lock.lock();
    // Cleared on failure too, or run() would call this again and again without a pause.
    partialView_ = false;  // read once, whatever came of it
    if (!ok) return;
    std::swap(values_, whole);
    // The file lacks the changes still waiting, so they are laid over its keys again.
    pending_.applyTo(values_);
    lock.unlock();
    whole = ini::Map();
    lock.lock();
}

}  // namespace mh
