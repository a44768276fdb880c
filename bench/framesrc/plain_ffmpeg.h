#pragma once
// The baselines: what a plain FFmpeg API loop (the reference decoder, ffref)
// does for the same work.

#include <cstdint>
#include <string>
#include <vector>

#include "ffref/rgba.h"
#include "ffref/stream.h"

namespace fsbench {

// One video stream, decoded with the given thread count and converted to RGBA
// with the library's swscale settings.
class PlainVideo {
public:
    PlainVideo(std::string const& path, int threads) : video_(path, AVMEDIA_TYPE_VIDEO, threads) {}
    bool ok() const { return video_.ok(); }

    // Decodes every frame in order, converting each; returns the checksums.
    std::vector<uint64_t> decodeAll();
    // Seeks to the keyframe before `seconds`, decodes forward to the last frame
    // that starts at or before it and converts that one; returns its checksum
    // (0 without a frame).
    uint64_t frameAt(double seconds);
    // Steps forward as a plain loop does, decoding on from the frame shown at
    // `seconds`: the time in ms each of the next `steps` frames took to decode
    // and convert; their checksums go to *sums.
    std::vector<double> stepForward(double seconds, int steps, std::vector<uint64_t>* sums);

private:
    uint64_t convert(AVFrame const& frame);

    ffref::Stream video_;
    ffref::Rgba rgba_;
};

// Decodes the whole first audio stream and resamples it to rate/channels s16,
// handing it out in pieces of `chunkSamples`; returns the number of pieces.
int64_t plainAudio(std::string const& path, int rate, int channels, int chunkSamples);

}  // namespace fsbench
