#pragma once
// Where the generated test movies are (see media/README.md).

#include <cctype>
#include <cstdlib>
#include <string>

namespace fstest {

inline std::string mediaPath(std::string const& name) {
    char const* dir = std::getenv("ORX_MEDIA_DIR");
    return std::string(dir ? dir : "media") + "/" + name;
}

// Names parameterized tests after their media file ("h264_bframes.mp4" -> h264_bframes_mp4).
struct MediaTestName {
    template <class Info>
    std::string operator()(Info const& info) const {
        std::string n = info.param;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    }
};

}  // namespace fstest
