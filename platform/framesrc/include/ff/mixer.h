#pragma once
// AudioMixer: sums the audio of several sources over one mixing period.

#include <map>
#include <memory>
#include <vector>

#include "ff/export.h"
#include "ff/frames.h"
#include "ff/types.h"

namespace ff {

// One source's share of a mixing period.
class FF_API MixBuffer {
public:
    virtual ~MixBuffer();
    // Adds the frame, scaled by volume / 128 (128 = unity, 0 = silent, larger
    // values amplify), from the start of the period on; samples beyond the period
    // are ignored. False when the frame is null or not in the mixer's layout.
    virtual bool mix(AFrameCtx const* frame, int volume);

    MixBuffer(size_t samples, int sampleRate, int channels, SampleFormat format);
    // Interleaved, in the units of the format (e.g. -32768 … 32767 for S16).
    std::vector<double> const& samples() const { return acc_; }

private:
    std::vector<double> acc_;
    int rate_;
    int channels_;
    SampleFormat format_;
};

// The mixed samples of a period.
struct MixedAudio {
    uint8_t* data_ = nullptr;
    int32_t nbytes_ = 0;
    std::shared_ptr<void> storage_;
};

// Not thread-safe: one thread runs begin, the sources' getBuffer/mix and end in turn.
class FF_API AudioMixer {
public:
    // The sample layout of the mixed output (and of the frames to mix in).
    AudioMixer(int sampleRate, int channels, SampleFormat format);
    virtual ~AudioMixer();

    // Opens a period of round((end - start) × rate) samples; drops the previous one.
    void begin(Range const& range);
    void getFormat(int* sampleRate, int* channels, SampleFormat* format) const;
    // The buffer of this source in the current period, created on first use.
    std::shared_ptr<MixBuffer> getBuffer(void* key);
    // The sum of all buffers, clipped to the format's range, as bytes; silence
    // when nothing was mixed. Closes the period.
    std::shared_ptr<MixedAudio> end();

private:
    int rate_;
    int channels_;
    SampleFormat format_;
    size_t periodSamples_ = 0;  // per channel
    std::map<void*, std::shared_ptr<MixBuffer>> buffers_;
};

}  // namespace ff
