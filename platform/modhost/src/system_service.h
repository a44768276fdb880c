#pragma once
// The system service: guarded tree deletion, the timer request, the program folder.

#include <atomic>
#include <string>
#include <vector>

#include "mh/interface.h"

namespace mh {

class SystemTools : public System {
public:
    explicit SystemTools(Logger& logger) : logger_(logger) {}

    // The path usually comes from a user-editable setting, so it is checked
    // against the root, the home folder and the program folder (and anything
    // that holds them) before anything is deleted.
    bool removeDir(const char* utf8Path) override;
    // Linux timers are already fine-grained: the request is recorded.
    bool setTimerResolution(bool fine) override;
    bool timerResolutionFine() const override { return fine_.load(); }
    std::string applicationDir() const override;

    // The folders that removeDir never reaches, both as given and resolved.
    static std::vector<std::string> guardedFolders();

private:
    Logger& logger_;
    std::atomic<bool> fine_{false};
};

}  // namespace mh
