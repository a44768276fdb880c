/*
 * Deletes folder trees and answers the path questions that decide what may be deleted. removeTree
 * and clearFolder start a walk in which clearDir lists a folder and removeEntry deletes each
 * entry, calling clearDir again for subfolders. The walk works relative to open descriptors,
 * unlinks symbolic links without following them and stays on the starting device. One Walk carries
 * the device and the first error through the recursion; a failure is noted and the remaining
 * entries are still tried. The path checks compare text only, so both sides must be in the same
 * resolved form.
 */
#include "remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "paths.h"

namespace mh::tree {
namespace {

constexpr int kMaxDepth = 256;  // each level holds one descriptor open

struct Walk {
    dev_t device = 0;
    std::string error;
    bool failed = false;

    // Keeps the first error, because later ones are often its consequence: a file that cannot be
    // deleted makes the removal of its parent fail too.
    void fail(const std::string& where, int err) {
        if (!failed) error = where + ": " + std::strerror(err);
        failed = true;
    }
};

void clearDir(int dirFd, const std::string& where, int depth, Walk& walk,
              const std::string& keep = {});

// Removes one entry of the folder behind dirFd.
void removeEntry(int dirFd, const std::string& name, const std::string& where, int depth,
                 Walk& walk) {
    const std::string path = where + "/" + name;
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that is already gone is the wanted outcome, not a failure.
        if (errno != ENOENT) walk.fail(path, errno);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // A different device means that another file system is mounted here; its contents are left
        // alone.
        if (st.st_dev != walk.device) {
            walk.fail(path, EXDEV);
            return;
        }
        // Entries directly in the starting folder have depth 1, so a folder met at depth 256 is
        // refused and reported.
        if (depth >= kMaxDepth) {
            walk.fail(path, ELOOP);
            return;
        }
        // O_NOFOLLOW makes this fail if the name has become a link since it was examined.
        const int child =
            openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            walk.fail(path, errno);
            return;
        }
        // `keep` is not passed on, so it protects a name in the starting folder only.
        clearDir(child, path, depth + 1, walk);
        close(child);
        // Tried even if something inside remained; the error from inside was recorded first and
        // stays.
        if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) walk.fail(path, errno);
    } else if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        walk.fail(path, errno);
    }
}

void clearDir(int dirFd, const std::string& where, int depth, Walk& walk, const std::string& keep) {
    // closedir closes the descriptor given to fdopendir, so it gets a duplicate; dirFd is still
    // needed for the deletions and belongs to the caller.
    const int listFd = dup(dirFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        walk.fail(where, errno);
        if (listFd >= 0) close(listFd);
        return;
    }
    // Listed first, deleted after: readdir gives no promise about entries
    // removed while it runs.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        // An empty `keep` spares nothing, as no entry has an empty name.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            keep != entry->d_name)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) removeEntry(dirFd, name, where, depth, walk);
}

}  // namespace

Removal removeTree(const std::string& path, std::string* error) {
    struct stat st {};
    // lstat sees a link at the path itself, which is then unlinked while its target stays.
    if (lstat(path.c_str(), &st) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return errno == ENOENT ? Removal::Missing : Removal::Failed;
    }
    if (S_ISLNK(st.st_mode)) {
        if (unlink(path.c_str()) == 0) return Removal::Removed;
        if (error) *error = path + ": " + std::strerror(errno);
        return Removal::Failed;
    }
    // Any other kind of file is left in place, and `error` is not written.
    if (!S_ISDIR(st.st_mode)) return Removal::NotADirectory;

    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return Removal::Failed;
    }
    Walk walk;
    walk.device = st.st_dev;
    clearDir(fd, path, 1, walk);
    close(fd);
    // Attempted only after a clean walk, since leftovers would make it fail anyway.
    if (!walk.failed && rmdir(path.c_str()) != 0) walk.fail(path, errno);
    if (error) *error = walk.error;
    return walk.failed ? Removal::Failed : Removal::Removed;
}

// Empties the folder but leaves the folder itself and the caller's descriptor open. `where` serves
// only the error texts.
bool clearFolder(int dirFd, const std::string& where, const std::string& keep, std::string* error) {
    struct stat st {};
    if (fstat(dirFd, &st) != 0) {
        if (error) *error = where + ": " + std::strerror(errno);
        return false;
    }
    Walk walk;
    walk.device = st.st_dev;
    clearDir(dirFd, where, 1, walk, keep);
    if (error) *error = walk.error;
    return !walk.failed;
}

namespace {

// `path` equals `folder` or lies inside it.
bool within(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    // Needs its own case: for "/home" the test below would look for a slash at position 1 and find
    // 'h'.
    if (folder == "/") return true;
    // The next character must end the component: "/a/bc" begins with "/a/b" but has 'c' at
    // position 4, so it is not inside.
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool coversAny(const std::string& candidate, const std::vector<std::string>& guarded) {
    // An empty path and the root count as covering even when the list is empty.
    if (candidate.empty() || candidate == "/") return true;
    // Asks whether deleting the candidate would take a guarded path with it: "/home" covers
    // "/home/u", but "/home/u/x" does not.
    for (const std::string& g : guarded)
        if (within(g, candidate)) return true;
    return false;
}

bool insideAny(const std::string& candidate, const std::vector<std::string>& folders) {
    // The reverse direction of coversAny; an equal path counts in both.
    for (const std::string& f : folders)
        if (within(candidate, f)) return true;
    return false;
}

bool hasParentComponent(const std::string& path) {
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Compares whole components, so "a/../b" matches and "a/..b" does not.
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string resolveParent(const std::string& path) {
    // Resolves links in the parent but not in the last component, so a link is named itself and
    // not its target. If /l links to /data, "/l/x" gives "/data/x". The parent must exist, the
    // last component need not; an empty result means failure.
    if (path.empty()) return {};
    std::string abs = path;
    if (abs[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        if (!cwd) return {};
        abs = std::string(cwd) + "/" + abs;
        free(cwd);
    }
    while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
    // The path is absolute by now, so a slash is always found.
    const size_t slash = abs.rfind('/');
    const std::string name = abs.substr(slash + 1);
    const std::string parent = slash == 0 ? "/" : abs.substr(0, slash);
    // With trailing slashes gone, only the root has an empty last component.
    if (name.empty()) return "/";
    // "." and ".." name a folder that is not the last component's own.
    if (name == "." || name == "..") return paths::realPath(abs);
    const std::string realParent = paths::realPath(parent);
    if (realParent.empty()) return {};
    // Avoids a double slash when the parent is the root.
    return realParent == "/" ? "/" + name : realParent + "/" + name;
}

}  // namespace mh::tree
