#include "system_service.h"

#include "paths.h"
#include "remove_tree.h"

namespace mh {

std::vector<std::string> SystemTools::guardedFolders() {
    std::vector<std::string> out;
    for (const std::string& dir : {paths::homeDir(), paths::applicationDir()}) {
        out.push_back(tree::resolveParent(dir));
        out.push_back(paths::realPath(dir));
    }
    return out;
}

bool SystemTools::removeDir(const char* utf8Path) {
    const std::string given = utf8Path ? utf8Path : "";
    if (given.empty()) {
        logger_.log(2, "mh", __FILE__, __LINE__, "removeDir: refused an empty path");
        return false;
    }
    const std::string target = tree::resolveParent(given);
    if (target.empty()) {
        logger_.log(4, "mh", __FILE__, __LINE__, "removeDir: \"%s\" does not exist", given.c_str());
        return false;
    }
    if (tree::coversAny(target, guardedFolders())) {
        logger_.log(2, "mh", __FILE__, __LINE__,
                    "removeDir: refused \"%s\": it is or holds the root, home or program folder",
                    given.c_str());
        return false;
    }
    std::string error;
    switch (tree::removeTree(target, &error)) {
    case tree::Removal::Removed:
        logger_.log(4, "mh", __FILE__, __LINE__, "removeDir: removed \"%s\"", target.c_str());
        return true;
    case tree::Removal::Missing:
        logger_.log(4, "mh", __FILE__, __LINE__, "removeDir: \"%s\" does not exist", target.c_str());
        return false;
    case tree::Removal::NotADirectory:
        logger_.log(2, "mh", __FILE__, __LINE__, "removeDir: refused \"%s\": not a folder",
                    target.c_str());
        return false;
    case tree::Removal::Failed: break;
    }
    logger_.log(2, "mh", __FILE__, __LINE__, "removeDir: failed on \"%s\": %s", target.c_str(),
                error.c_str());
    return false;
}

bool SystemTools::setTimerResolution(bool fine) {
    fine_.store(fine);
    logger_.log(4, "mh", __FILE__, __LINE__, "timer resolution %s", fine ? "fine" : "default");
    return true;
}

std::string SystemTools::applicationDir() const { return paths::applicationDir(); }

}  // namespace mh
