/*
 * Makes and deletes cache folders, with a marker file as the proof of ownership. Both make and
 * remove first resolve and open the parent through locate, then open the folder itself relative to
 * that descriptor without following a link. The marker and content checks work on the opened
 * folder, not on its path, so a path that changes meanwhile cannot redirect them. The result is an
 * Outcome that tells a refusal (Left) from a system error (Failed).
 */
#include "cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "paths.h"
#include "remove_tree.h"

namespace mh::cache {

const char kMarkerName[] = "CACHEDIR.TAG";

namespace {

// The standard tag's signature line, then what tells this host's caches from
// other programs' tagged folders. Changing it orphans existing caches.
constexpr char kMarkerText[] =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# A cache folder made by the Orx module host. Uninstalling the program\n"
    "# deletes it with everything in it; folders without this file are left.\n";

// Owns one descriptor and closes it on scope exit; copying is deleted because two owners would
// close the same number twice. A negative value means the open failed.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

Outcome outcome(Outcome::Kind kind, const std::string& target, std::string why = {}) {
    return Outcome{kind, target, std::move(why)};
}

// Reads errno, so call it right after the failed call, before another one can overwrite it.
std::string systemError(const std::string& where) { return where + ": " + std::strerror(errno); }

// Whether the folder behind dirFd holds this host's marker: a regular file
// (not a link, not a FIFO that would block the read) with exactly its text.
bool carriesMarker(int dirFd) {
    Fd marker(openat(dirFd, kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (marker.fd < 0) return false;
    struct stat st {};
    // Leaves out the terminating zero, which is not written to the file.
    const size_t size = sizeof kMarkerText - 1;
    // Comparing the size first rejects a file that merely starts with the marker text.
    if (fstat(marker.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != static_cast<off_t>(size))
        return false;
    char text[sizeof kMarkerText] = {};
    size_t got = 0;
    // A read may return fewer bytes than asked, so it repeats until the text is complete; an end
    // of file before that means no match.
    while (got < size) {
        const ssize_t n = read(marker.fd, text + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return std::memcmp(text, kMarkerText, size) == 0;
}

bool isEmpty(int dirFd) {
    // closedir also closes the descriptor that the stream was given, so a duplicate is listed and
    // the caller's stays open for writeMarker.
    const int listFd = dup(dirFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) close(listFd);
        // A folder that cannot be opened for listing counts as not empty, so make leaves it alone.
        return false;
    }
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

bool writeMarker(int dirFd) {
    // O_EXCL makes this fail when the name already exists, so no existing file is overwritten.
    Fd marker(
        openat(dirFd, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (marker.fd < 0) return false;
    const size_t size = sizeof kMarkerText - 1;
    return write(marker.fd, kMarkerText, size) == static_cast<ssize_t>(size);
}

// The folder's parent, opened, and the folder's own name in it.
struct Place {
    std::string target;  // parent resolved + name; empty when the parent is missing
    std::string name;
    std::unique_ptr<Fd> parent;
};

// Splits the resolved path at its last slash: "/home/u/cache" gives the parent "/home/u" and the
// name "cache", while "/cache" gives "/" and "cache". The parent pointer stays null for a missing
// parent or the root itself; a pointer holding a negative descriptor means that opening the parent
// failed. Callers must check both.
Place locate(const std::string& path) {
    Place place;
    place.target = tree::resolveParent(path);
    if (place.target.empty() || place.target == "/") return place;
    const size_t slash = place.target.rfind('/');
    place.name = place.target.substr(slash + 1);
    const std::string parent = slash == 0 ? "/" : place.target.substr(0, slash);
    place.parent = std::make_unique<Fd>(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return place;
}

}  // namespace

Outcome make(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return outcome(Outcome::Failed, path, "not an absolute path");
    if (!paths::makePrivateDirs(path)) return outcome(Outcome::Failed, path, systemError(path));
    const Place place = locate(path);
    if (!place.parent || place.parent->fd < 0)
        return outcome(Outcome::Failed, path, systemError(path));
    Fd dir(openat(place.parent->fd, place.name.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) {
        // A link refused by these flags can be reported with either code, depending on the system.
        if (errno == ELOOP || errno == ENOTDIR)
            return outcome(Outcome::Left, place.target,
                           "it is a symbolic link, not a folder the cache made");
        return outcome(Outcome::Failed, place.target, systemError(place.target));
    }
    // Tested before emptiness, since a marked folder holds at least its marker and would be turned
    // away as not empty. This lets make be repeated on the same folder.
    if (carriesMarker(dir.fd)) return outcome(Outcome::Done, place.target);
    if (!isEmpty(dir.fd))
        return outcome(Outcome::Left, place.target,
                       std::string("it already holds files and no cache marker \"") + kMarkerName +
                           "\", so it is not the cache's");
    if (!writeMarker(dir.fd))
        return outcome(Outcome::Failed, place.target,
                       systemError(place.target + "/" + kMarkerName));
    return outcome(Outcome::Done, place.target);
}

Outcome remove(const std::string& path) {
    const Place place = locate(path);
    if (place.target.empty()) return outcome(Outcome::Missing, path);
    if (!place.parent) return outcome(Outcome::Left, place.target, "it is the filesystem root");
    if (place.parent->fd < 0)
        return outcome(Outcome::Failed, place.target, systemError(place.target));
    struct stat st {};
    // Looks at the entry itself, not at a link's target, so that links, files and absent folders
    // each get their own outcome.
    if (fstatat(place.parent->fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return outcome(Outcome::Missing, place.target);
        return outcome(Outcome::Failed, place.target, systemError(place.target));
    }
    if (S_ISLNK(st.st_mode))
        return outcome(Outcome::Left, place.target,
                       "it is a symbolic link, not a folder the cache made");
    if (!S_ISDIR(st.st_mode)) return outcome(Outcome::Left, place.target, "it is not a folder");
    // Refuses links again, because the entry may have been replaced since it was examined above.
    Fd dir(openat(place.parent->fd, place.name.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) return outcome(Outcome::Failed, place.target, systemError(place.target));
    if (!carriesMarker(dir.fd))
        return outcome(Outcome::Left, place.target,
                       std::string("it carries no cache marker \"") + kMarkerName +
                           "\", so the cache did not make it");
    // The marker goes last, so a deletion cut short stays recognisable.
    std::string error;
    if (!tree::clearFolder(dir.fd, place.target, kMarkerName, &error))
        return outcome(Outcome::Failed, place.target, error);
    // The marker has to go before the folder, as only an empty directory can be removed. A file
    // that appeared in the meantime therefore makes the removal fail instead of being lost.
    if (unlinkat(dir.fd, kMarkerName, 0) != 0 ||
        unlinkat(place.parent->fd, place.name.c_str(), AT_REMOVEDIR) != 0)
        return outcome(Outcome::Failed, place.target, systemError(place.target));
    return outcome(Outcome::Done, place.target);
}

}  // namespace mh::cache
