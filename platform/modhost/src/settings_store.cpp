#include "settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "intern_pool.h"

namespace mh {
namespace {

std::string errnoText() { return std::strerror(errno); }

// An exclusive advisory lock on a file beside the settings; flock locks belong
// to the open file, so they also keep apart two stores in one process.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        // A writer holds the lock for one small file write; a holder that
        // stalls longer is not waited for forever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            if (std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath, InternPool& pool)
    : path_(std::move(filePath)), pool_(pool) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!readFile(values_)) values_.clear();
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

bool SettingsStore::persistLocked() {
    FileLock fileLock(path_ + ".lock");
    if (!fileLock.locked())
        report(2, "settings: cannot lock " + path_ + ".lock; writing without the lock");

    ini::Map merged;
    if (!clearPending_ && !readFile(merged)) merged = values_;  // unreadable: keep what we know
    for (const auto& [key, value] : pending_) {
        if (value) merged[key] = *value;
        else merged.erase(key);
    }
    if (!writeFile(merged)) {
        // The changes stay pending and go out with the next successful write.
        return false;
    }
    values_ = std::move(merged);
    pending_.clear();
    clearPending_ = false;
    return true;
}

bool SettingsStore::readFile(ini::Map& out) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            out.clear();
            return true;
        }
        report(2, "settings: cannot read " + path_ + ": " + errnoText());
        return false;
    }
    std::string text;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            report(2, "settings: cannot read " + path_ + ": " + errnoText());
            ::close(fd);
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    ini::Parsed parsed = ini::parse(text);
    if (parsed.badLines > 0)
        report(2, "settings: skipped " + std::to_string(parsed.badLines) + " unreadable lines in " +
                      path_);
    out = std::move(parsed.values);
    return true;
}

bool SettingsStore::writeFile(const ini::Map& values) {
    std::string temp = path_ + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) {
        report(2, "settings: cannot create a file in " + directoryOf(path_) + ": " + errnoText());
        return false;
    }
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, ini::serialize(values)) &&
                         ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path_.c_str()) != 0) {
        if (!written) errno = writeErrno;
        report(2, "settings: cannot write " + path_ + ": " + errnoText());
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace mh
