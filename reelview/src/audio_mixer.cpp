/*
 * Wraps the decoder library's mixer for callers that work in milliseconds and plain bytes. begin
 * opens a period from startMs to endMs, players add their sound through the wrapped mixer, and end
 * closes the period and hands back the raw samples.
 */
#include "reelview/audio_mixer.h"

#include "ff/mixer.h"

namespace orxa {

static_assert(int(SampleFormat_None) == int(ff::SampleFormat_None) &&
                  int(SampleFormat_U8) == int(ff::SampleFormat_U8) &&
                  int(SampleFormat_S16) == int(ff::SampleFormat_S16) &&
                  int(SampleFormat_S32) == int(ff::SampleFormat_S32) &&
                  int(SampleFormat_Float) == int(ff::SampleFormat_Float) &&
                  int(SampleFormat_Double) == int(ff::SampleFormat_Double),
              "sample formats are passed to the decoder library unchanged");

AudioMixer::AudioMixer(int sampleRate, int channels, SampleFormat format)
    : mixer_(new ff::AudioMixer(sampleRate, channels, static_cast<ff::SampleFormat>(format))) {}

AudioMixer::~AudioMixer() { delete mixer_; }

void AudioMixer::begin(long long startMs, long long endMs) {
    mixer_->begin(ff::Range{ff::Rational{startMs, 1000}, ff::Rational{endMs, 1000}});
}

std::string AudioMixer::end() {
    std::shared_ptr<ff::MixedAudio> mixed = mixer_->end();
    // No mix or an empty one gives an empty string; otherwise the bytes are copied, so the result
    // outlives the mixed buffer.
    if (!mixed || !mixed->data_ || mixed->nbytes_ <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(mixed->data_), size_t(mixed->nbytes_));
}

}  // namespace orxa
