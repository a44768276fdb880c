/*
 * Turns one source's sound into blocks of stereo samples at any requested place. Decoded frames
 * pass through a resampler into a queue, and position_ is the project-rate number of the sample at
 * the queue's front. read() chooses between seeking and decoding on, seekTo() empties the queue
 * and places it by the first frame that has a time, and fill() tops it up. open() has to succeed
 * first, since the other methods use the file and the queue unchecked. A successful read leaves
 * position_ just after its last sample, so the next one carries on from there.
 */
#include "audio_reader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace orxr {
namespace {

// A seek starts this early so that the decoder has settled at the sample asked for.
constexpr int64_t kPrerollMs = 200;

}  // namespace

Status AudioReader::open(const std::string& path, int sampleRate) {
    rate_ = sampleRate;
    Status s = file_.open(path, AVMEDIA_TYPE_AUDIO, 1);
    if (!s.ok()) return s;
    // 4096 samples is only the starting size, as av_audio_fifo_write grows the queue when more
    // arrives.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kChannels, 4096));
    if (!fifo_) return Status::failure(file_.fail("out of memory"));
    return Status::success();
}

int64_t AudioReader::firstInputSample(int64_t pts) const {
    const AVRational tb = file_.stream()->time_base;
    const int inRate = frame_->sample_rate;
    const int64_t sample = av_rescale(pts, static_cast<int64_t>(tb.num) * inRate, tb.den);
    // Times coarser than a sample (Matroska's milliseconds) are rounded: a
    // frame of a stream of equal frames starts at a whole number of frames.
    const int64_t size = frame_->nb_samples;
    // A time base as fine as the sample rate needs no rounding. Otherwise, with milliseconds at
    // 44100 Hz and frames of 1024, the second frame has time 23, which gives sample 1014; the
    // nearest multiple of 1024 is 1024, and being 10 away, within the tick of 44, it is taken. A
    // frame further off the grid than one tick keeps its computed sample.
    if (static_cast<int64_t>(tb.num) * inRate <= tb.den || size <= 0) return sample;
    const int64_t snapped = (sample + size / 2) / size * size;
    const int64_t tick = av_rescale(1, static_cast<int64_t>(tb.num) * inRate, tb.den);
    return std::llabs(snapped - sample) <= tick ? snapped : sample;
}

Status AudioReader::seekTo(int64_t first) {
    AVRational tb = file_.stream()->time_base;
    // Sample 96000 at 48000 Hz is 2000 ms, so the seek aims at 1800 ms; near the start it stops at
    // 0. The origin is added below because `first` counts from the container's start while the
    // file's timestamps may not begin at zero.
    int64_t ms = std::max<int64_t>(0, first * 1000 / rate_ - kPrerollMs);
    Status s = file_.seek(file_.origin() + av_rescale_q(ms, AVRational{1, 1000}, tb));
    if (!s.ok()) return s;
    // Queued samples and the resampler's history belong to the old place and would be heard at the
    // new one.
    av_audio_fifo_reset(fifo_.get());
    swr_.reset();
    ended_ = false;
    position_ = -1;
    // The first frame after the seek places the queue: its time is its first sample's.
    while (position_ < 0) {
        bool got = false;
        s = file_.next(frame_.get(), &got);
        if (!s.ok()) return s;
        if (!got) {
            ended_ = true;
            // No sound lies here: an empty queue placed at `first` with ended_ set makes read()
            // give silence without decoding again.
            position_ = first;
            return Status::success();
        }
        int64_t pts = frame_->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) continue;
        position_ = av_rescale(firstInputSample(pts - file_.origin()), rate_, frame_->sample_rate);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        AVChannelLayout in = frame_->ch_layout;
        // A stream may state only its number of channels; the resampler needs an actual layout to
        // mix down to stereo, so the usual one for that count is assumed.
        if (in.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, in.nb_channels);
        int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLTP, rate_, &in,
                                     static_cast<AVSampleFormat>(frame_->format),
                                     frame_->sample_rate, 0, nullptr);
        if (rc < 0 || swr_init(raw) < 0) {
            swr_free(&raw);
            return Status::failure(file_.fail("its sound cannot be resampled"));
        }
        swr_.reset(raw);
        // This is an upper bound. The resampler may give fewer samples and hold some back for the
        // next frame, so only the `n` it returns are queued.
        int outCount = swr_get_out_samples(swr_.get(), frame_->nb_samples);
        for (auto& ch : scratch_) ch.resize(std::max(outCount, 1));
        uint8_t* out[kChannels] = {reinterpret_cast<uint8_t*>(scratch_[0].data()),
                                   reinterpret_cast<uint8_t*>(scratch_[1].data())};
        int n = swr_convert(swr_.get(), out, outCount,
                            const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        if (n > 0) av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out), n);
    }
    // Sound that starts after `first` (a late first frame) is preceded by silence.
    if (position_ > first) {
        int pad = static_cast<int>(std::min<int64_t>(position_ - first, 10 * rate_));
        std::vector<float> zeros(pad, 0.f);
        std::vector<float> rest[kChannels];
        // The queue can only be added to at its end, so what it holds is taken out, the silence
        // written, and the held samples put back behind it. Sound starting at sample 1024 when 0
        // was asked for gets 1024 zeros in front.
        int held = av_audio_fifo_size(fifo_.get());
        for (auto& ch : rest) ch.resize(std::max(held, 1));
        void* restPtr[kChannels] = {rest[0].data(), rest[1].data()};
        av_audio_fifo_read(fifo_.get(), restPtr, held);
        void* zeroPtr[kChannels] = {zeros.data(), zeros.data()};
        av_audio_fifo_write(fifo_.get(), zeroPtr, pad);
        av_audio_fifo_write(fifo_.get(), restPtr, held);
        position_ = first;
    }
    return Status::success();
}

Status AudioReader::fill(int count) {
    while (av_audio_fifo_size(fifo_.get()) < count && !ended_) {
        bool got = false;
        Status s = file_.next(frame_.get(), &got);
        if (!s.ok()) return s;
        const uint8_t** in = nullptr;
        int inCount = 0;
        if (got) {
            in = const_cast<const uint8_t**>(frame_->extended_data);
            inCount = frame_->nb_samples;
        } else {
            // Null input with a count of 0 makes swr_convert give up its delayed tail; without it
            // the last few samples of the sound would be lost.
            ended_ = true;  // flush what the resampler holds
        }
        if (!swr_) continue;
        int outCount = swr_get_out_samples(swr_.get(), inCount);
        if (outCount <= 0) continue;
        for (auto& ch : scratch_) ch.resize(outCount);
        uint8_t* out[kChannels] = {reinterpret_cast<uint8_t*>(scratch_[0].data()),
                                   reinterpret_cast<uint8_t*>(scratch_[1].data())};
        int n = swr_convert(swr_.get(), out, outCount, in, inCount);
        if (n < 0) return Status::failure(file_.fail("its sound cannot be resampled"));
        if (n > 0) av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out), n);
    }
    return Status::success();
}

Status AudioReader::read(int64_t first, int count, float* left, float* right) {
    // A short jump ahead is decoded through, which spares a seek: at 48000 Hz, up to 192000
    // samples past position_. Going back always seeks, because samples already read have left the
    // queue.
    if (position_ < 0 || first < position_ || first > position_ + 4 * rate_) {
        Status s = seekTo(first);
        if (!s.ok()) return s;
    }
    // Decode up to `first`, dropping what lies before it.
    while (position_ < first) {
        Status s = fill(4096);
        if (!s.ok()) return s;
        int held = av_audio_fifo_size(fifo_.get());
        // Still empty after fill() means the sound ended before `first`; position_ then stays
        // short of it and the block below is all silence.
        if (held == 0) break;
        int drop = static_cast<int>(std::min<int64_t>(held, first - position_));
        av_audio_fifo_drain(fifo_.get(), drop);
        position_ += drop;
    }
    Status s = fill(count);
    if (!s.ok()) return s;
    void* out[kChannels] = {left, right};
    int got = position_ == first ? av_audio_fifo_read(fifo_.get(), out, count) : 0;
    // A failed queue read returns a negative number, which would start the silence before the
    // buffers.
    got = std::max(got, 0);
    std::fill(left + got, left + count, 0.f);
    std::fill(right + got, right + count, 0.f);
    // Advanced by the full count even when part was silence, so reading on past the end stays in
    // sequence and causes no seek.
    position_ = first + count;
    return Status::success();
}

}  // namespace orxr
