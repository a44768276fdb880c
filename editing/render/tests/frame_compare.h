#pragma once
// Pictures compared sample by sample across bit depths: a picture of 8 bits
// written into a 10-bit stream is the same picture when each 10-bit sample
// shifted down by two gives the 8-bit one.
#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;

namespace orxr_test {

struct Samples {
    int width = 0;
    int height = 0;
    int depth = 8;
    std::vector<uint16_t> values;  // every plane's samples, row by row
    int64_t startNum = 0;          // its start in seconds from the container's start
    int64_t startDen = 1;
};

// A planar YUV picture's samples (8- to 16-bit).
Samples samplesOf(const AVFrame* frame);

// Empty when the pictures are the same at the lower one's depth; otherwise what differs.
std::string compareSamples(const Samples& written, const Samples& source);

}  // namespace orxr_test
