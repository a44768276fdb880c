#pragma once
// Where the generated test movies are (see media/README.md).

#include <cstdlib>
#include <string>

namespace fstest {

inline std::string mediaPath(std::string const& name) {
    char const* dir = std::getenv("ORX_MEDIA_DIR");
    return std::string(dir ? dir : "media") + "/" + name;
}

}  // namespace fstest
