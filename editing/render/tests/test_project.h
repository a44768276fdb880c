#pragma once
// Projects for the render tests, built with the edit model: cuts of the
// generated sources laid end to end on a video track and, linked, on an
// audio track, in the project's own units.
#include <cstdlib>
#include <string>
#include <vector>

#include "orxt/project.h"

namespace orxr_test {

inline std::string mediaDir() {
    const char* dir = std::getenv("ORX_MEDIA_DIR");
    return dir ? dir : "media";
}
inline std::string media(const std::string& name) { return mediaDir() + "/" + name; }

struct Cut {
    std::string path;
    int64_t start = 0;   // project frames into the source
    int64_t frames = 0;  // its length in project frames
};

// A gap of `frames` on the tracks when `path` is empty.
orxt::Project makeProject(const std::vector<Cut>& cuts, bool withSound = true, int width = 320,
                          int height = 240, orxt::Rate rate = {25, 1}, int sampleRate = 48000);

// The cuts again on a video track above the project's.
void addVideoTrack(orxt::Project* project, const std::vector<Cut>& cuts);

}  // namespace orxr_test
