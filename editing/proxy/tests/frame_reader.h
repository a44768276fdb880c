#pragma once
// Test helper: the pictures of a movie in order, each with its time (in the
// stream's time base) and as RGB at a size asked for.

#include <cstdint>
#include <string>
#include <vector>

#include "av_ptr.h"
#include "picture_scaler.h"

namespace orxa::proxy::test {

struct Picture {
    int64_t pts = 0;
    bool key = false;
    std::vector<uint8_t> rgb;
};

class FrameReader {
public:
    FrameReader(std::string const& path, int width, int height);
    bool opened() const { return stream_ != nullptr; }
    AVStream const* stream() const { return stream_; }
    int streamCount() const { return format_ ? int(format_->nb_streams) : 0; }
    // False at the end.
    bool next(Picture* picture);

private:
    ff::FormatPtr format_;
    ff::CodecPtr decoder_;
    PictureScaler scaler_;
    ff::PacketPtr packet_ = ff::makePacket();
    ff::FramePtr frame_ = ff::makeFrame();
    AVStream* stream_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool draining_ = false;
};

// The mean absolute difference of two RGB pictures of one size, in levels.
double meanDifference(std::vector<uint8_t> const& a, std::vector<uint8_t> const& b);

}  // namespace orxa::proxy::test
