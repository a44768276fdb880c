/*
 * Mixes the sound of several sources into one period of samples. Beginning a period fixes its
 * sample count, each key then gets its own accumulator for frames to be added to, and ending it
 * sums the accumulators, converts the result and resets. The period must be begun before buffers
 * are requested, because a buffer takes its size when created.
 */
#include "ff/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sample_codec.h"

namespace ff {

MixBuffer::MixBuffer(size_t samples, int sampleRate, int channels, SampleFormat format)
    : acc_(samples * size_t(channels), 0.0),
      rate_(sampleRate),
      channels_(channels),
      format_(format) {}

MixBuffer::~MixBuffer() = default;

bool MixBuffer::mix(AFrameCtx const* frame, int volume) {
    if (!frame || !frame->data_ || frame->format_ != format_ || frame->channels_ != channels_ ||
        frame->sampleRate_ != rate_ || frame->samples_ < 0)
        return false;
    size_t const bps = size_t(bytesPerSample(format_));
    // Trusts the smaller of the declared sample count and what the bytes hold; anything beyond the
    // period is dropped.
    size_t const have = std::min(size_t(frame->samples_) * size_t(channels_),
                                 size_t(std::max(frame->nbytes_, 0)) / bps);
    size_t const n = std::min(have, acc_.size());
    if (volume <= 0) return true;
    // Volume 128 is unity, 64 halves. Adding starts at index 0 on every call, so frames overlap
    // rather than follow one another.
    double const gain = double(volume) / 128.0;
    for (size_t i = 0; i < n; ++i) acc_[i] += readSample(frame->data_ + i * bps, format_) * gain;
    return true;
}

AudioMixer::AudioMixer(int sampleRate, int channels, SampleFormat format)
    : rate_(sampleRate), channels_(channels), format_(format) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::begin(Range const& range) {
    buffers_.clear();
    periodSamples_ = 0;
    if (!range.start.valid() || !range.end.valid() || rate_ <= 0) return;
    // Whole samples of the period, counted from time 0 so that consecutive periods tile exactly.
    int64_t s = rescale_q(rate_, range.start, Rational{1, 1});
    int64_t e = rescale_q(rate_, range.end, Rational{1, 1});
    // An empty, reversed or over an hour long period stays at 0 samples, and end then returns an
    // object without audio.
    if (e > s && e - s <= int64_t(rate_) * 3600) periodSamples_ = size_t(e - s);
}

void AudioMixer::getFormat(int* sampleRate, int* channels, SampleFormat* format) const {
    if (sampleRate) *sampleRate = rate_;
    if (channels) *channels = channels_;
    if (format) *format = format_;
}

std::shared_ptr<MixBuffer> AudioMixer::getBuffer(void* key) {
    auto& slot = buffers_[key];
    if (!slot) slot = std::make_shared<MixBuffer>(periodSamples_, rate_, channels_, format_);
    return slot;
}

std::shared_ptr<MixedAudio> AudioMixer::end() {
    auto out = std::make_shared<MixedAudio>();
    size_t const bps = size_t(bytesPerSample(format_));
    size_t const count = periodSamples_ * size_t(std::max(channels_, 0));
    // nbytes_ is 32-bit, so larger results are refused.
    if (bps == 0 || count == 0 || count * bps > size_t(INT32_MAX)) {
        buffers_.clear();
        periodSamples_ = 0;
        return out;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(count * bps);
    std::vector<double> sum(count, 0.0);
    for (auto const& kv : buffers_) {
        auto const& acc = kv.second->samples();
        size_t n = std::min(acc.size(), count);
        for (size_t i = 0; i < n; ++i) sum[i] += acc[i];
    }
    // Sums stay in double until here, so loud sources can cancel out before conversion.
    for (size_t i = 0; i < count; ++i) writeSample(bytes->data() + i * bps, format_, sum[i]);
    out->data_ = bytes->data();
    out->nbytes_ = int32_t(bytes->size());
    out->storage_ = bytes;
    buffers_.clear();
    periodSamples_ = 0;
    return out;
}

}  // namespace ff
