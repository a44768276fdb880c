#pragma once
// Pictures of the reference decoder as RGBA, converted with the settings
// framesrc uses (bilinear; BT.709 for HD and BT.601 below when the file does
// not say; full-range output), and checksums to compare pictures by.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "av_ptr.h"
#include "ff/frames.h"

namespace ffref {

class Rgba {
public:
    // The frame as tightly packed RGBA rows (4 × width bytes each); valid
    // until the next call.
    std::vector<uint8_t> const& convert(AVFrame const& frame);

private:
    ff::SwsPtr sws_;
    int width_ = 0, height_ = 0, format_ = -1;
    std::vector<uint8_t> pixels_;
};

// FNV-1a over bytes.
uint64_t checksum(uint8_t const* data, size_t bytes);
// Over the picture's rows, without the padding after each.
uint64_t checksum(ff::VFrameCtx const& frame);

}  // namespace ffref
