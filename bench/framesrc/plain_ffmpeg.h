#pragma once
// The baselines: what a plain FFmpeg API loop does for the same work.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace fsbench {

uint64_t checksum(uint8_t const* data, size_t bytes);

// One video stream, decoded with the given thread count, converted to RGBA with
// the same swscale settings as the library (bilinear, BT.709 for HD, full range out).
class PlainVideo {
public:
    PlainVideo(std::string const& path, int threads);
    ~PlainVideo();
    bool ok() const { return ctx_ != nullptr; }

    // Decodes every frame in order, converting each; returns the checksums.
    std::vector<uint64_t> decodeAll();
    // Seeks to the keyframe before `seconds`, decodes forward to the last frame
    // that starts at or before it and converts that one; returns its checksum.
    uint64_t frameAt(double seconds);

private:
    uint64_t convert(AVFrame* f);

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    SwsContext* sws_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* keep_ = nullptr;
    int index_ = -1;
    std::vector<uint8_t> rgba_;
};

// Decodes the whole first audio stream and resamples it to rate/channels s16,
// handing it out in pieces of `chunkSamples`; returns the number of pieces.
int64_t plainAudio(std::string const& path, int rate, int channels, int chunkSamples);

}  // namespace fsbench
