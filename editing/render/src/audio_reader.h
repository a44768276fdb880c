#pragma once
// The sound of one source at the project's sample rate, read forward: read()
// gives the samples from a sample number on, resampled (swresample) to stereo
// float. Reading on from where the last read ended never seeks; anything else
// seeks once and decodes forward to the sample. Past the end of the file's
// sound comes silence.
#include <string>
#include <vector>

#include "av_ptr.h"
#include "media_file.h"

namespace orxr {

constexpr int kChannels = 2;

class AudioReader {
public:
    Status open(const std::string& path, int sampleRate);

    // `count` samples of each channel from sample `first` (at the project's
    // rate, counted from the container's start) into left and right.
    Status read(int64_t first, int count, float* left, float* right);

private:
    Status seekTo(int64_t first);
    Status fill(int count);  // until the queue holds `count` samples or the sound ends
    // The input sample at which the decoded frame starting at `pts` (from the origin) starts.
    int64_t firstInputSample(int64_t pts) const;

    MediaFile file_;
    int rate_ = 48000;
    ff::SwrPtr swr_;
    ff::FifoPtr fifo_;
    ff::FramePtr frame_ = ff::makeFrame();
    int64_t position_ = -1;  // the sample number at the front of the queue
    bool ended_ = false;
    std::vector<float> scratch_[kChannels];
};

}  // namespace orxr
