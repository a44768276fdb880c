// The capture device the tests feed (capture_feed.conf): a raw signal file
// written by the test and read back by ALSA's file plugin.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace capture_feed {

// The ALSA PCM that captures the frames of `rawFile`.
inline std::string deviceFor(const std::string& rawFile) { return "orxfeed:FILE=" + rawFile; }

// Writes 16-bit little-endian samples as a raw file.
inline bool writeRaw(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    return static_cast<bool>(out);
}

}  // namespace capture_feed
