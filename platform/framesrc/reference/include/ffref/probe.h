#pragma once
// What libavformat alone reports about a file.

#include <string>

namespace ffref {

struct Probe {
    bool ok = false;            // the file opened and its streams were found
    int width = 0, height = 0;  // of the first video stream (cover pictures do not count)
    long long durationUs = 0;
    int fpsNum = 0, fpsDen = 1;
    int audioStreams = 0, videoStreams = 0;
};

Probe probe(std::string const& path);

}  // namespace ffref
