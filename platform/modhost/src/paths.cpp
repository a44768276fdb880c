/*
 * Works out the host's folders and program name from the environment, the password database, Qt
 * and /proc/self/exe. configDir and logDir share userDir, which falls back step by step and ends
 * in programName. Nothing is cached, so a changed variable or application name changes the next
 * answer; the name has to be set before the folders are first used.
 */
#include "paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace mh::paths {
namespace {

// Unset and empty variables look the same to callers, so both lead to the fallback.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Beneath the XDG folder in `xdgVar`, else beneath `fallback` in the home folder.
std::string userDir(const char* overrideVar, const char* xdgVar, const char* fallback) {
    std::string dir = env(overrideVar);
    // The override is the complete folder: no program name is added. Otherwise, with HOME=/home/u
    // and program "p", the log folder is /home/u/.local/state/p.
    if (!dir.empty()) return dir;
    std::string base = env(xdgVar);
    // The XDG rules ignore relative paths.
    if (base.empty() || base[0] != '/') base = homeDir() + "/" + fallback;
    return base + "/" + programName();
}

std::string executablePath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminating zero, so the string is built from the returned length.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The name is one path component: no separator, never "." or "..".
bool usableAsFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string configDir() { return userDir("ORX_CONFIG_DIR", "XDG_CONFIG_HOME", ".config"); }

std::string logDir() { return userDir("ORX_LOG_DIR", "XDG_STATE_HOME", ".local/state"); }

std::string homeDir() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    home = passwordHomeDir();
    // The root stands in when neither source names a home.
    return home.empty() ? "/" : home;
}

std::string passwordHomeDir() {
    // Backs the strings that `pw` points to; the folder is copied into the result before the
    // buffer goes away.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A return of 0 with `found` still null means that the user has no entry.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return {};
}

std::string programName() {
    const std::string published = QCoreApplication::applicationName().toStdString();
    if (usableAsFileName(published)) return published;
    const std::string exe = executablePath();
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole string is taken.
    const std::string file = exe.substr(exe.rfind('/') + 1);
    return usableAsFileName(file) ? file : "modhost";
}

std::string applicationDir() {
    // Qt can give the folder only once an application object exists; before that the executable's
    // link is read.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    const std::string exe = executablePath();
    if (exe.empty()) return ".";
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

bool makePrivateDirs(const std::string& dir) {
    if (dir.empty()) return false;
    // Handles each prefix in turn: "/a/b" makes "/a" at position 2 and "/a/b" at 4. Starting at 1
    // skips the root. Only folders created here get their mode set; existing ones keep theirs.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) == 0) {
            // Private whatever the umask: the folder holds the user's settings.
            if (chmod(part.c_str(), 0700) != 0) return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also reported for a plain file, so the end result is checked. A link to a folder
    // is accepted.
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string realPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result, which has to be freed here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace mh::paths
