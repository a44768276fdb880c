#pragma once
// The whole sound of a project as the render engine gives it to the export,
// its left channel joined frame after frame.
#include <string>
#include <vector>

#include "orxt/project.h"

namespace orxr_test {

// Empty, with `error` set, when the project does not open or a frame's
// sound fails.
std::vector<float> projectSoundLeft(const orxt::Project& project, std::string* error = nullptr);

}  // namespace orxr_test
