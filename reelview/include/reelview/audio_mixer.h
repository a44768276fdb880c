#pragma once
// Mixes the audio of several movie items over one mixing period: begin, let
// each item add its audio (PlayerItem2::playFrame / outFrame), end. Used by
// one thread at a time.

#include <string>

#include "reelview/export.h"

namespace ff {
class AudioMixer;
}

namespace orxa {

// Interleaved sample layouts; the values are the decoder library's.
enum SampleFormat : int {
    SampleFormat_None = 0,
    SampleFormat_U8 = 1,
    SampleFormat_S16 = 2,
    SampleFormat_S32 = 3,
    SampleFormat_Float = 4,
    SampleFormat_Double = 5
};

class RV_EXPORT AudioMixer {
public:
    AudioMixer(int sampleRate, int channels, SampleFormat format);
    virtual ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the period [startMs, endMs).
    void begin(long long startMs, long long endMs);
    // The period's mixed samples in the mixer's layout, as bytes.
    std::string end();

    // The decoder library's mixer, for the items that mix into it.
    ff::AudioMixer* mixer() const { return mixer_; }

private:
    ff::AudioMixer* mixer_;
};

}  // namespace orxa
