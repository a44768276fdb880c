/*
 * Loads a whole WAV file into memory and checks its fixed 44-byte layout before handing out the
 * samples. A missing, short or inconsistent file comes back with valid false and the other fields
 * at their defaults.
 */
#pragma once
// Reads back a 16-bit PCM WAV file a take was recorded into.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace capture_test {

struct WavFile {
    bool valid = false;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

inline uint32_t le32(const uint8_t* p) {
    // The cast keeps a top byte of 128 or more from being shifted into an int's sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

inline WavFile readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    WavFile wav;
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0) {
        return wav;
    }
    const uint32_t dataBytes = le32(bytes.data() + 40);
    // Both sizes must agree: 40000 data bytes need 40036 here.
    if (le32(bytes.data() + 4) != 36 + dataBytes || bytes.size() < 44 + dataBytes) return wav;
    wav.channels = bytes[22] | bytes[23] << 8;
    wav.rate = static_cast<int>(le32(bytes.data() + 24));
    wav.samples.resize(dataBytes / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    wav.valid = true;
    return wav;
}

}  // namespace capture_test
