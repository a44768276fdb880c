/*
 * Turns stored setting texts into start-up choices for the caller to act on, and creates the keys
 * it misses on the way. Parsing is left to setting_text.h.
 */
#include "host_settings.h"

#include <string>

#include "mh/interface.h"
#include "setting_text.h"

namespace orx {
namespace {

// A switch key: an absent key is written with its default and reads as it.
bool readSwitch(mh::Settings& settings, const char* key, bool byDefault) {
    bool found = false;
    const std::string text = settings.get(key, &found);
    if (!found) {
        settings.set(key, byDefault ? "1" : "0");
        return byDefault;
    }
    // A key that is stored but blank also yields byDefault and stays blank in the store; a word
    // such as "on" reads as false even where the default is true.
    return readSwitchSetting(text, byDefault);
}

}  // namespace

bool wantsFineTimer(mh::Settings& settings) {
    bool found = false;
    const std::string text = settings.get("timer.resolution", &found);
    if (!found) {
        settings.set("timer.resolution", "0");
        return false;
    }
    return readNumberSetting(text) != 0;
}

std::optional<ConsoleChoice> chooseConsole(mh::Settings& settings, int loggerLevel) {
    if (loggerLevel != 9) return std::nullopt;
    // With this switch off, the two keys below are neither read nor created.
    if (!readSwitch(settings, "log.console", false)) return std::nullopt;
    ConsoleChoice choice;
    choice.trace = readSwitch(settings, "log.console.trace", true);
    choice.utf8 = readSwitch(settings, "log.console.utf8", true);
    return choice;
}

}  // namespace orx
