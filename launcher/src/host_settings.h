#pragma once
// The start-up decisions that come from host settings, apart from the calls
// they lead to, so that each reading and each default written can be checked
// on its own.

#include <optional>

namespace mh {
class Settings;
}

namespace orx {

// "timer.resolution": true when the fine system timer is wanted. An absent
// key is written as "0".
bool wantsFineTimer(mh::Settings& settings);

struct ConsoleChoice {
    bool utf8 = true;
    bool trace = true;
};

// Console logging applies only at logger level 9 and with "log.console" on;
// absent keys are written with their defaults as they are met. Nothing is
// read or written at any other level.
std::optional<ConsoleChoice> chooseConsole(mh::Settings& settings, int loggerLevel);

}  // namespace orx
