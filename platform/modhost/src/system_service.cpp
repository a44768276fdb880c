/*
 * Checks a caller's path before folders are deleted or created, then turns the outcome of the tree
 * or cache helper into a log line and a bool. The three folder operations run alike: null becomes
 * an empty path, refuses() logs and stops a forbidden one, and only then does a helper start its
 * work. The guard lists are built anew for each check, so only the timer flag is kept between
 * calls.
 */
#include "system_service.h"

#include "cache_folder.h"
#include "paths.h"
#include "remove_tree.h"

namespace mh {

namespace {

// Each folder both as given (parent resolved) and wholly resolved.
std::vector<std::string> bothForms(const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const std::string& dir : folders) {
        if (dir.empty()) continue;
        // If /home/u is a link to /data/u, the first form guards the link itself and the second
        // the folder it leads to.
        out.push_back(tree::resolveParent(dir));
        out.push_back(paths::realPath(dir));
    }
    return out;
}

}  // namespace

std::vector<std::string> SystemTools::guardedFolders() {
    return bothForms({paths::homeDir(), paths::passwordHomeDir(), paths::applicationDir()});
}

std::vector<std::string> SystemTools::sealedFolders() {
    return bothForms({paths::applicationDir()});
}

std::string SystemTools::refusal(const std::string& path) {
    if (path.empty()) return "an empty path";
    if (path[0] != '/') return "not an absolute path";
    // Judged on the text as written, before anything is resolved: /tmp/x/../y is refused although
    // it would only lead to /tmp/y.
    if (tree::hasParentComponent(path)) return "it holds a \"..\" component";
    const std::vector<std::string> guarded = guardedFolders();
    const std::vector<std::string> sealed = sealedFolders();
    // One form alone is not enough. A link /tmp/c to the program folder looks harmless as /tmp/c,
    // and only its real path matches a guard.
    for (const std::string& candidate : {tree::resolveParent(path), paths::realPath(path)}) {
        if (candidate.empty()) continue;  // missing: nothing there to delete
        // The two tests look in opposite directions. This one stops the home folder and its
        // parents but lets a folder below home pass; the next one stops what lies below the
        // program folder.
        if (tree::coversAny(candidate, guarded))
            return "it is or holds the root, home or program folder";
        if (tree::insideAny(candidate, sealed)) return "it is inside the program folder";
    }
    return {};
}

bool SystemTools::refuses(const char* operation, const std::string& path) {
    const std::string refused = refusal(path);
    if (refused.empty()) return false;
    logger_.log(2, "mh", __FILE__, __LINE__, "%s: refused \"%s\": %s", operation, path.c_str(),
                refused.c_str());
    return true;
}

bool SystemTools::removeDir(const char* utf8Path) {
    // Null takes the same way as "": refusal() answers "an empty path", so the call is logged and
    // returns false.
    const std::string given = utf8Path ? utf8Path : "";
    if (refuses("removeDir", given)) return false;
    // Only the parent is resolved, so a path that ends in a link names the link and not its
    // target.
    const std::string target = tree::resolveParent(given);
    if (target.empty()) {
        logger_.log(4, "mh", __FILE__, __LINE__, "removeDir: \"%s\" does not exist", given.c_str());
        return false;
    }
    std::string error;
    switch (tree::removeTree(target, &error)) {
        case tree::Removal::Removed:
            logger_.log(4, "mh", __FILE__, __LINE__, "removeDir: removed \"%s\"", target.c_str());
            return true;
        case tree::Removal::Missing:
            logger_.log(4, "mh", __FILE__, __LINE__, "removeDir: \"%s\" does not exist",
                        target.c_str());
            return false;
        case tree::Removal::NotADirectory:
            logger_.log(2, "mh", __FILE__, __LINE__, "removeDir: refused \"%s\": not a folder",
                        target.c_str());
            return false;
        // Leaves the switch for the log call below it, the one that carries the error text; the
        // other cases have returned.
        case tree::Removal::Failed:
            break;
    }
    logger_.log(2, "mh", __FILE__, __LINE__, "removeDir: failed on \"%s\": %s", target.c_str(),
                error.c_str());
    return false;
}

bool SystemTools::makeCacheDir(const char* utf8Path) {
    const std::string given = utf8Path ? utf8Path : "";
    if (refuses("makeCacheDir", given)) return false;
    const cache::Outcome made = cache::make(given);
    if (made.kind == cache::Outcome::Done) {
        logger_.log(4, "mh", __FILE__, __LINE__, "makeCacheDir: cache folder \"%s\"",
                    made.target.c_str());
        return true;
    }
    // Outcomes other than Done and Left are logged as "failed on".
    logger_.log(2, "mh", __FILE__, __LINE__, "makeCacheDir: %s \"%s\": %s",
                made.kind == cache::Outcome::Left ? "left" : "failed on", made.target.c_str(),
                made.why.c_str());
    return false;
}

bool SystemTools::removeCacheDir(const char* utf8Path) {
    const std::string given = utf8Path ? utf8Path : "";
    if (refuses("removeCacheDir", given)) return false;
    const cache::Outcome removed = cache::remove(given);
    switch (removed.kind) {
        case cache::Outcome::Done:
            logger_.log(4, "mh", __FILE__, __LINE__, "removeCacheDir: removed \"%s\"",
                        removed.target.c_str());
            return true;
        case cache::Outcome::Missing:
            logger_.log(4, "mh", __FILE__, __LINE__, "removeCacheDir: \"%s\" does not exist",
                        removed.target.c_str());
            return false;
        case cache::Outcome::Left:
            logger_.log(2, "mh", __FILE__, __LINE__, "removeCacheDir: left \"%s\": %s",
                        removed.target.c_str(), removed.why.c_str());
            return false;
        case cache::Outcome::Failed:
            break;
    }
    logger_.log(2, "mh", __FILE__, __LINE__, "removeCacheDir: failed on \"%s\": %s",
                removed.target.c_str(), removed.why.c_str());
    return false;
}

bool SystemTools::setTimerResolution(bool fine) {
    fine_.store(fine);
    logger_.log(4, "mh", __FILE__, __LINE__, "timer resolution %s", fine ? "fine" : "default");
    // Nothing but the flag changes, so there is no failure to report.
    return true;
}

std::string SystemTools::applicationDir() const { return paths::applicationDir(); }

}  // namespace mh
