#pragma once
// Ranges of one audio stream, resampled to the caller's layout.

#include <atomic>
#include <memory>
#include <vector>

#include "av_ptr.h"
#include "ff/frames.h"
#include "stream_decoder.h"

namespace ff {

class AudioSource {
public:
    AudioSource(FormatPtr fmt, int index, std::atomic<bool> const* cancel);
    ~AudioSource();
    AudioSource(AudioSource const&) = delete;
    AudioSource& operator=(AudioSource const&) = delete;
    bool ok() const { return dec_.ok(); }

    // Exactly round(end × rate) − round(start × rate) samples; silence where the
    // stream has none. Null for a bad request.
    std::shared_ptr<AFrameCtx> range(RequireAudioFrame const& req);

    struct Stats {
        int seeks = 0;
        int decoded = 0;
    };
    Stats const& stats() const { return stats_; }

private:
    bool configure(int rate, int channels, SampleFormat format);
    void seekTo(int64_t sample);
    bool decodeMore();  // false at the end of the stream
    void push(uint8_t const* const* data, int samples);
    void pushSilence(int64_t samples);
    void dropUntil(int64_t sample);
    int64_t writePos() const;

    StreamDecoder dec_;
    AVRational tb_{1, 1};
    int64_t startPts_ = 0;
    SwrPtr swr_;
    FifoPtr fifo_;
    FramePtr frame_;
    std::vector<uint8_t> conv_;
    int rate_ = 0, channels_ = 0;
    SampleFormat format_ = SampleFormat_None;
    int swrInRate_ = 0, swrInFormat_ = -1;
    AVChannelLayout swrInLayout_{};
    bool positioned_ = false;  // fifoStart_ is meaningful
    bool ended_ = false;
    int64_t fifoStart_ = 0;        // output sample index of the fifo's first sample
    int64_t lastEnd_ = INT64_MIN;  // end of the previous request
    double expected_ = 0;          // output sample index where the next decoded frame should begin
    Stats stats_;
};

}  // namespace ff
