// The virtual device's settings as the environment gives them, so that a
// whole program can run on it (see winport/virtual_wave.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace winport {
namespace virtual_wave {

struct EnvironmentSettings {
    double speed = 0.0;
    std::chrono::milliseconds latency{0};
    std::string recordPath;  // empty: no record file
    // One line for each value that was not understood (its default is used).
    std::vector<std::string> problems;
};

// `lookup` answers like std::getenv: null for a variable that is not set.
EnvironmentSettings readSettings(const std::function<const char*(const char*)>& lookup);

}  // namespace virtual_wave
}  // namespace winport
