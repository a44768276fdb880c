#include "module_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>

#include "mh/interface.h"
#include "orx/module_list.h"

MH_DECLARE_SLOT()

namespace orx {
namespace {

// The list of the application's module files is kept scrambled (the build
// writes it so from the module registry) so that it cannot be found, or
// patched, as plain text in the program; it is decoded only while a name is
// compared.
std::string decodeList() {
    using module_list::kKey;
    using module_list::kScrambledFiles;
    std::string plain(std::size(kScrambledFiles), '\0');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(kScrambledFiles[i] ^ kKey[i % std::size(kKey)]);
    return plain;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Calls onForeign(dirFd, name) for each foreign module file until it answers
// false. The directory itself is opened without following a symbolic link
// when the caller is about to delete.
void forEachForeignModule(const std::string& appDir, bool noFollow,
                          const std::function<bool(int, const char*)>& onForeign) {
    const std::string path = appDir + "/modules";
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (!endsWith(name, ".so")) continue;
        struct stat st {};
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only a regular file can be one of ours: a link, even under one of
        // our names, would have the loader map whatever it points to.
        if (S_ISREG(st.st_mode) && isApplicationModule(name)) continue;
        if (!onForeign(fd, name)) return;
    }
}

}  // namespace

bool isApplicationModule(const std::string& fileName) {
    const std::string list = decodeList();
    for (size_t pos = 0; pos < list.size();) {
        const size_t end = list.find('\0', pos);
        if (list.compare(pos, end - pos, fileName) == 0) return true;
        pos = end + 1;
    }
    return false;
}

void guardModuleDirectory(const std::string& appDir) {
    forEachForeignModule(appDir, false, [](int, const char* name) {
        MH_LOG(1, "foreign module file, stopping: %s", name);
        if (mh_iface) mh_iface->logger->flush();
        // The GUI thread is still running: leave without running at-exit
        // handlers or static destructors underneath it.
        std::_Exit(kForeignModuleExitCode);
        return false;
    });
}

int purgeModuleDirectory(const std::string& appDir) {
    int deleted = 0;
    forEachForeignModule(appDir, true, [&deleted](int dirFd, const char* name) {
        // unlinkat removes the directory entry itself, never a link's target;
        // a folder goes only when it is empty.
        const bool removed = unlinkat(dirFd, name, 0) == 0 ||
                             (errno == EISDIR && unlinkat(dirFd, name, AT_REMOVEDIR) == 0);
        if (removed) {
            ++deleted;
            MH_LOG(2, "foreign module file deleted: %s", name);
        } else {
            MH_LOG(2, "foreign module file could not be deleted: %s", name);
        }
        return true;
    });
    return deleted;
}

}  // namespace orx
