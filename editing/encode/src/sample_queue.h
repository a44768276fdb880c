#pragma once
// Sound for the audio encoder: samples converted (swresample) to the encoder's
// format, rate and channel layout, queued, and handed out in frames of the
// encoder's size with their pts counted in samples.

#include <cstdint>

#include "av_ptr.h"
#include "encode/status.h"

namespace orxa::encode {

class SampleQueue {
public:
    // Input of that format, rate and channel count, for `encoder`.
    Status init(AVSampleFormat format, int rate, int channels, AVCodecContext const* encoder);

    // Samples of the input's format, rate and channels.
    Status push(AVFrame const* samples);
    // `count` samples of silence at the input's rate.
    Status pushSilence(int64_t count);
    // The resampler's held samples, at the end of the sound.
    Status drain();

    // The next frame for the encoder into `out` (empty); `*got` false when fewer samples
    // than a frame wait (any once `drain` was called).
    Status pop(AVFrame* out, bool* got);

private:
    Status convert(uint8_t const* const* data, int count);

    AVCodecContext const* encoder_ = nullptr;
    AVSampleFormat inFormat_ = AV_SAMPLE_FMT_NONE;
    int inChannels_ = 0;
    int frameSize_ = 0;
    bool drained_ = false;
    int64_t nextPts_ = 0;
    ff::SwrPtr swr_;
    ff::FifoPtr fifo_;
    ff::FramePtr scratch_ = ff::makeFrame();
};

}  // namespace orxa::encode
