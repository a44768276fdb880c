/*
 * Turns mixed PCM bytes into samples and measures them, so that tests can identify a stream by its
 * tone or loudness instead of comparing waveforms.
 */
#include "audio_probe.h"

#include <cstdlib>
#include <cstring>

namespace rvtest {

std::vector<int16_t> samplesOf(const std::string& bytes) {
    // An odd last byte is dropped.
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

double toneFrequency(const std::vector<int16_t>& interleaved, int channels, int sampleRate) {
    const size_t frames = interleaved.size() / size_t(channels);
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        // Counts steps from negative to non-negative, one per cycle.
        if (interleaved[(i - 1) * channels] < 0 && interleaved[i * channels] >= 0) {
            if (first < 0) first = int(i);
            last = int(i);
            ++crossings;
        }
    }
    // One crossing gives no period, and the division below would be by zero.
    if (crossings < 2) return 0.0;
    // Crossings at 100, 200 and 300 span two cycles: 2 * 44100 / 200 = 441 Hz.
    return double(crossings - 1) * sampleRate / double(last - first);
}

int peakOf(const std::vector<int16_t>& samples) {
    int peak = 0;
    // Widening to int first lets -32768 give 32768.
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

}  // namespace rvtest
