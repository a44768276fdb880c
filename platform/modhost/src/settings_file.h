#pragma once
// The settings file on disk, shared by writers in several processes.
//
// Writers serialise on a lock on the settings file itself (flock), which the
// kernel drops when the holder's descriptor closes, so a writer that dies or
// is killed never leaves it held. A new file is written beside the real one
// under a name that carries the writer's process id and then renamed over it;
// a writer that dies in between leaves a file that the next writer recognises
// as stale and removes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mh::settings_file {

enum class ReadResult { Read, Missing, Unreadable };

// Reads the file at `path` into `text`. Only a regular file is read, and
// without blocking (a FIFO or a folder there is Unreadable); `error` says why.
// A file larger than `limit` bytes is read up to the end of the last whole
// line within the limit; `size` (when given) tells the file's whole size.
ReadResult readText(const std::string& path, std::string& text, std::string& error,
                    size_t limit = SIZE_MAX, size_t* size = nullptr);

// Where writes go: `path`, or when it is a symbolic link (or a chain of them)
// the file it finally names, which need not exist yet. A dotfile manager's link
// is so kept as it is and its target updated.
std::string writeTarget(const std::string& path);

// An exclusive lock on the file at `path` (created empty when missing). The
// lock is taken on the file that `path` names when the lock is granted: a
// writer that waited while another one replaced the file locks the new one.
class Lock {
public:
    Lock(const std::string& path, std::chrono::milliseconds wait);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the lock is not held, or why read failed.
    const std::string& error() const { return error_; }
    // The locked file's whole text.
    bool read(std::string& text);

private:
    bool acquire(const std::string& path, std::chrono::milliseconds wait);

    int fd_ = -1;
    std::string error_;
};

// Writes `text` to a new private file (0600) beside `target` and renames it
// over `target`. `beforeRename` runs with the new file complete, just before
// the rename (a seam for tests that stop or kill a writer there).
bool replace(const std::string& target, const std::string& text,
             const std::function<void()>& beforeRename, std::string& error);

// Removes the temporary files that writers of `target` left behind when they
// died before their rename. Call with the lock held. Returns how many.
int removeStaleTemporaries(const std::string& target);

// Appends `lines` to "<target>.rejected" (0600): lines of the settings file
// that were not settings, kept for the user instead of dropped.
bool keepAside(const std::string& target, const std::vector<std::string>& lines,
               std::string& error);

}  // namespace mh::settings_file
