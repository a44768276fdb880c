#pragma once
// Reading mixed PCM in the tests: interleaved signed 16-bit samples.

#include <cstdint>
#include <string>
#include <vector>

namespace rvtest {

std::vector<int16_t> samplesOf(const std::string& bytes);
// Frequency of a tone on the first channel, from its rising zero crossings.
double toneFrequency(const std::vector<int16_t>& interleaved, int channels, int sampleRate);
int peakOf(const std::vector<int16_t>& samples);

}  // namespace rvtest
