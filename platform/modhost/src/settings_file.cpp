/*
 * Reads, locks and replaces a settings file that several processes may write. A writer first
 * resolves symbolic links to the real target, takes the lock on that file, reads the text through
 * the locked descriptor and then renames a finished temporary file over it. Because each
 * replacement puts a new inode under the name, a granted lock counts only after a check that the
 * path still names the locked file. Removing stale temporaries relies on the caller holding that
 * lock.
 */
#include "settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace mh::settings_file {
namespace {

// The kernel follows at most 40 links in one lookup; so does writeTarget.
constexpr int kMaxLinks = 40;

// The default argument is evaluated at the call, so errno must not have been changed by another
// call before this one.
std::string errnoText(int err = errno) { return std::strerror(err); }

// A file descriptor closed on scope exit.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership: the destructor then closes nothing, and the caller has to close the
    // descriptor.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x", so the result can be opened as
// a folder in each case.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are "<name>.tmp-<pid>-XXXXXX": the owner can be told from the name.
constexpr char kTemporaryMark[] = ".tmp-";

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A signal before any byte was written is retried; a short write moves done forward and
        // the loop sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads from the start, at most `limit` bytes.
bool readAll(int fd, std::string& text, size_t limit = SIZE_MAX) {
    text.clear();
    char buf[65536];
    off_t offset = 0;
    while (text.size() < limit) {
        const size_t want = std::min(sizeof buf, limit - text.size());
        // pread leaves the descriptor's own offset alone, so the same descriptor can be read from
        // the start again.
        const ssize_t n = ::pread(fd, buf, want, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        offset += n;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The pid in "<name>.tmp-<pid>-XXXXXX", or 0 when the entry is not such a file.
pid_t temporaryOwner(const std::string& entry, const std::string& prefix) {
    // For the prefix "app.ini.tmp-" the entry "app.ini.tmp-812-Ab3xYz" gives 812, as strtol stops
    // at the second dash. Without digits, a dash after them or a positive number the entry counts
    // as foreign and is left alone.
    if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* digits = entry.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '-' || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

// Signal 0 only probes. A process of another user fails with EPERM, not ESRCH, and so counts as
// alive.
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

ReadResult readText(const std::string& path, std::string& text, std::string& error, size_t limit,
                    size_t* size) {
    text.clear();
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type is checked on
    // the open descriptor, so it belongs to the very file that is read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = errnoText();
        return ReadResult::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = errnoText();
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return ReadResult::Unreadable;
    }
    if (size) *size = static_cast<size_t>(st.st_size);
    if (!readAll(fd.get(), text, limit)) {
        error = errnoText();
        return ReadResult::Unreadable;
    }
    if (static_cast<size_t>(st.st_size) > limit) {
        // A line cut in two would read as another key or value.
        const size_t lastLineEnd = text.rfind('\n');
        // With limit 10 and the lines a=1, bb=2, cc=3 the ten bytes end in a lone c; the last
        // newline is at 8, so nine bytes stay. Without any newline nothing is kept.
        text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    }
    return ReadResult::Read;
}

std::string writeTarget(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Some file systems report size 0 for a link, hence the 4096. The extra byte reveals
        // truncation: a result that fills the buffer may be cut short and is not followed.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return current;
        link.resize(static_cast<size_t>(n));
        // A relative link is meant from the folder that holds the link, not from the working
        // directory.
        current = link[0] == '/' ? link : directoryOf(current) + "/" + link;
    }
    return current;  // a loop: opening it fails with ELOOP, which callers report
}

Lock::Lock(const std::string& path, std::chrono::milliseconds wait) { acquire(path, wait); }

Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

bool Lock::acquire(const std::string& path, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    // The deadline is looked at only after a try, so a wait of zero still makes one attempt.
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    Fd fd;
    for (;;) {
        if (fd.get() < 0) {
            // O_CREAT gives the first writer a file to lock; O_RDONLY is enough for flock, and the
            // new text never goes through this descriptor.
            fd.reset(
                ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
            if (fd.get() < 0) {
                error_ = "cannot open " + path + ": " + errnoText();
                return false;
            }
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
                error_ = path + " is not a regular file";
                return false;
            }
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            // The file may have been replaced while we waited: the lock counts
            // only on the file that the path names now.
            struct stat held {
            }, named{};
            // Example: we wait on inode 10 while its holder renames inode 11 over the path. We
            // then get the lock on 10, but new writers lock 11, so both would believe they are
            // alone.
            if (::fstat(fd.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
                sameFile(held, named)) {
                fd_ = fd.release();
                return true;
            }
            // Closing drops the useless lock, and the next round opens the path afresh.
            fd.reset();
            if (Clock::now() < deadline) continue;
            error_ = path + " kept changing while waiting for its lock";
            return false;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = "cannot lock " + path + ": " + errnoText();
            return false;
        }
        if (Clock::now() >= deadline) {
            error_ = path + " stayed locked by another writer for " + std::to_string(wait.count()) +
                     " ms";
            return false;
        }
        std::this_thread::sleep_for(pause);
        // The pauses grow 1, 2, 4, 8, 16 and then stay at 20 ms: a short wait ends quickly and a
        // long one does not spin.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool Lock::read(std::string& text) {
    if (fd_ < 0) return false;
    if (readAll(fd_, text)) return true;
    error_ = errnoText();
    return false;
}

bool replace(const std::string& target, const std::string& text,
             const std::function<void()>& beforeRename, std::string& error) {
    std::string temp = target + kTemporaryMark + std::to_string(::getpid()) + "-XXXXXX";
    // The temporary file must be in the target's folder, since rename works only within one file
    // system. mkostemp fills in the XXXXXX inside temp, which the later calls use as the real
    // name.
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // created with mode 0600
    if (fd.get() < 0) {
        error = "cannot create a file in " + directoryOf(target) + ": " + errnoText();
        return false;
    }
    // The text is synced before the rename; otherwise a crash could leave the new name on a file
    // whose contents never reached the disk.
    const bool written =
        ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    // Saved because the close below may overwrite errno.
    const int writeErrno = errno;
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed) {
        error = "cannot write " + temp + ": " + errnoText(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (beforeRename) beforeRename();
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + target + ": " + errnoText();
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is on disk.
    Fd dir(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure here is not returned: the new file is already in place, and false would claim that
    // the target was not replaced.
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

int removeStaleTemporaries(const std::string& target) {
    const std::string folder = directoryOf(target);
    const std::string prefix = nameOf(target) + kTemporaryMark;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t owner = temporaryOwner(entry->d_name, prefix);
        // Only a writer holding the lock has a temporary file, and we hold it:
        // the owner test is a second guard against removing a live one.
        if (owner == 0 || owner == ::getpid() || !processGone(owner)) continue;
        if (::unlinkat(dirfd(dir.get()), entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

bool keepAside(const std::string& target, const std::vector<std::string>& lines,
               std::string& error) {
    const std::string aside = target + ".rejected";
    // O_APPEND adds to lines kept by earlier saves, and O_NOFOLLOW makes the open fail when the
    // name is a symbolic link.
    Fd fd(::open(aside.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        error = "cannot open " + aside + ": " + errnoText();
        return false;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
        error = "cannot write " + aside + ": " + errnoText();
        return false;
    }
    return true;
}

}  // namespace mh::settings_file
