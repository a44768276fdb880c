#pragma once
// The system service: guarded tree deletion, cache folders, the timer
// request, the program folder.

#include <atomic>
#include <string>
#include <vector>

#include "mh/interface.h"

namespace mh {

class SystemTools : public System {
public:
    explicit SystemTools(Logger& logger) : logger_(logger) {}

    // The path usually comes from a user-editable setting, so it is treated
    // as outside input: see refusal().
    bool removeDir(const char* utf8Path) override;
    bool makeCacheDir(const char* utf8Path) override;
    bool removeCacheDir(const char* utf8Path) override;
    // Linux timers are already fine-grained: the request is recorded.
    bool setTimerResolution(bool fine) override;
    bool timerResolutionFine() const override { return fine_.load(); }
    std::string applicationDir() const override;

    // The folders that removeDir never deletes, nor anything that holds them:
    // the home folder ($HOME and the password database's) and the program
    // folder, each both as given and resolved.
    static std::vector<std::string> guardedFolders();
    // The folders that removeDir never deletes anything inside: the program
    // folder (its modules/ and language/), as given and resolved.
    static std::vector<std::string> sealedFolders();
    // Why removeDir refuses the path, or empty when it may go ahead: a path
    // that is not absolute or holds a ".." component is refused as it is; the
    // guards then apply both to what would be deleted (the path with its
    // parent resolved) and to where the path leads (realpath).
    static std::string refusal(const std::string& path);

private:
    // Logs "<operation>: refused ..." and answers true when refusal() does.
    bool refuses(const char* operation, const std::string& path);

    Logger& logger_;
    std::atomic<bool> fine_{false};
};

}  // namespace mh
