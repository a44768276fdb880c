/*
 * Delivers ranges of a stream's audio in a requested rate, channel count and format, on a timeline
 * counted in output samples. range is the entry: it sets the layout through configure, seeks when
 * the range is not near what the fifo holds, lets decodeMore decode and resample into the fifo
 * until the range is covered, and copies the samples out with silence where there are none. The
 * fifo and fifoStart_, the timeline position of its first sample, must change together, since
 * writePos derives the end from both.
 */
#include "audio_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "demux.h"
#include "padded_buffer.h"
#include "ticks.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace ff {

namespace {

// Maps to the interleaved formats, which suit the single-plane buffers used below. range relies on
// AV_SAMPLE_FMT_NONE to reject an unknown format.
AVSampleFormat toAv(SampleFormat f) {
    switch (f) {
        case SampleFormat_U8:
            return AV_SAMPLE_FMT_U8;
        case SampleFormat_S16:
            return AV_SAMPLE_FMT_S16;
        case SampleFormat_S32:
            return AV_SAMPLE_FMT_S32;
        case SampleFormat_Float:
            return AV_SAMPLE_FMT_FLT;
        case SampleFormat_Double:
            return AV_SAMPLE_FMT_DBL;
        default:
            return AV_SAMPLE_FMT_NONE;
    }
}

int const kMaxRate = 768000;
int const kMaxChannels = 8;
int64_t const kMaxSeconds = 600;  // one request never asks for more than this

}  // namespace

AudioSource::AudioSource(FormatPtr fmt, int index, std::atomic<bool> const* cancel)
    : dec_(std::move(fmt), index, cancel), frame_(makeFrame()) {
    if (!dec_.ok()) return;
    tb_ = dec_.stream()->time_base;
    // Subtracted from timestamps before they become sample numbers, and added back when seekTo
    // builds a seek target.
    startPts_ = av_rescale_q(movieStart(dec_.format()), AV_TIME_BASE_Q, tb_);
}

AudioSource::~AudioSource() { av_channel_layout_uninit(&swrInLayout_); }

// An unchanged layout keeps the fifo and its position, so the next range can read on. A new one
// drops both, and the cleared positioned_ makes range seek.
bool AudioSource::configure(int rate, int channels, SampleFormat format) {
    if (fifo_ && rate == rate_ && channels == channels_ && format == format_) return true;
    // A tenth of a second is only the initial size, 4411 samples at 44100 Hz; av_audio_fifo_write
    // enlarges the fifo when needed.
    fifo_.reset(av_audio_fifo_alloc(toAv(format), channels, rate / 10 + 1));
    if (!fifo_) return false;
    rate_ = rate;
    channels_ = channels;
    format_ = format;
    swr_.reset();
    positioned_ = false;
    lastEnd_ = INT64_MIN;
    return true;
}

int64_t AudioSource::writePos() const { return fifoStart_ + av_audio_fifo_size(fifo_.get()); }

void AudioSource::push(uint8_t const* const* data, int samples) {
    // Also stops the negative error codes that swr_convert can return to decodeMore.
    if (samples <= 0) return;
    if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(data)),
                            samples) < samples) {
        // Out of memory: the samples are lost, the timeline stays in place.
        ended_ = true;
    }
}

void AudioSource::pushSilence(int64_t samples) {
    int const bytesPerFrame = bytesPerSample(format_) * channels_;
    uint8_t silence[4096];
    std::memset(silence, format_ == SampleFormat_U8 ? 0x80 : 0, sizeof silence);
    // In samples per channel: S16 stereo takes 4 bytes for each, so one chunk holds 1024.
    int const chunk = int(sizeof silence) / bytesPerFrame;
    uint8_t* planes[1] = {silence};
    while (samples > 0 && !ended_) {
        int n = int(std::min<int64_t>(samples, chunk));
        push(planes, n);
        samples -= n;
    }
}

// Drops at most what the fifo holds, so fifoStart_ can stay short of the target: with 500 samples
// from 1000 on and a target of 2000 it stops at 1500.
void AudioSource::dropUntil(int64_t sample) {
    if (sample <= fifoStart_) return;
    int const n = int(std::min<int64_t>(sample - fifoStart_, av_audio_fifo_size(fifo_.get())));
    av_audio_fifo_drain(fifo_.get(), n);
    fifoStart_ += n;
}

void AudioSource::seekTo(int64_t sample) {
    ++stats_.seeks;
    av_audio_fifo_reset(fifo_.get());
    // The resampler may still hold samples from before the jump; decodeMore creates a new one.
    swr_.reset();
    ended_ = false;
    // Start a little early: the codec needs a frame or two to settle (overlap, bit reservoir).
    int64_t const from = std::max<int64_t>(0, sample - rate_ / 5);
    // At 48000 Hz a target of 96000 starts from 86400. When the start is zero or the seek fails,
    // decoding begins at the front instead, and range drops the surplus.
    int64_t const ts = av_rescale_q(from, AVRational{1, rate_}, tb_) + startPts_;
    if (from == 0 || !dec_.seek(ts)) dec_.rewind();
    positioned_ = false;  // the first decoded frame fixes the position
}

// Decodes one frame and appends its converted samples to the fifo. False means that nothing more
// will come until seekTo clears ended_. True does not promise new samples, because an unusable
// frame is skipped.
bool AudioSource::decodeMore() {
    if (ended_) return false;
    int rc = dec_.next(frame_.get());
    AVFrame* f = frame_.get();
    if (rc < 0) {
        // Let the resampler give out its last samples.
        if (swr_) {
            // An upper bound on the buffered samples; swr_convert returns the number really
            // written.
            int const out = int(swr_get_out_samples(swr_.get(), 0));
            if (out > 0) {
                conv_.resize(paddedSampleBytes(out, channels_, bytesPerSample(format_)));
                uint8_t* dst[1] = {conv_.data()};
                int const got = swr_convert(swr_.get(), dst, out, nullptr, 0);
                push(dst, got);
            }
        }
        ended_ = true;
        return false;
    }
    ++stats_.decoded;
    if (f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) {
        av_frame_unref(f);
        return true;
    }
    // The input changed its layout (or there is no resampler yet): start a new one.
    if (!swr_ || f->sample_rate != swrInRate_ || f->format != swrInFormat_ ||
        av_channel_layout_compare(&f->ch_layout, &swrInLayout_) != 0) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels_);
        SwrContext* raw = nullptr;
        int err = swr_alloc_set_opts2(&raw, &outLayout, toAv(format_), rate_, &f->ch_layout,
                                      AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        // Owned before the check, so the context is also freed when swr_init fails.
        SwrPtr swr(raw);
        if (err < 0 || swr_init(swr.get()) < 0) {
            av_frame_unref(f);
            ended_ = true;
            return false;
        }
        swr_ = std::move(swr);
        swrInRate_ = f->sample_rate;
        swrInFormat_ = f->format;
        av_channel_layout_uninit(&swrInLayout_);
        av_channel_layout_copy(&swrInLayout_, &f->ch_layout);
    }

    int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    // Kept fractional: 1024 samples at 44100 Hz are about 1114.56 at 48000 Hz, and rounding every
    // frame would make expected_ drift.
    double const length = double(f->nb_samples) * rate_ / f->sample_rate;
    if (pts != AV_NOPTS_VALUE) {
        double const at = double(av_rescale_q(pts - startPts_, tb_, AVRational{1, rate_}));
        if (!positioned_) {
            fifoStart_ = int64_t(std::llround(at));
            expected_ = at;
            positioned_ = true;
        } else if (at - expected_ > rate_ / 20.0) {
            // A hole in the stream: fill it with silence so that later samples keep their time.
            pushSilence(int64_t(std::llround(at - expected_)));
            expected_ = at;
        }
        // Smaller jumps and overlaps are timestamp jitter: keep the samples contiguous.
    } else if (!positioned_) {
        fifoStart_ = 0;
        expected_ = 0;
        positioned_ = true;
    }
    // After a tolerated jump this follows the sample count, not the timestamp, so small gaps add
    // up until together they pass the threshold and are filled.
    expected_ += length;

    int const out = int(swr_get_out_samples(swr_.get(), f->nb_samples));
    conv_.resize(paddedSampleBytes(out, channels_, bytesPerSample(format_)));
    uint8_t* dst[1] = {conv_.data()};
    int const got = swr_convert(swr_.get(), dst, out, const_cast<uint8_t const**>(f->extended_data),
                                f->nb_samples);
    av_frame_unref(f);
    push(dst, got);
    return true;
}

std::shared_ptr<AFrameCtx> AudioSource::range(RequireAudioFrame const& req) {
    if (!dec_.ok() || !req.start_.valid() || !req.end_.valid() || req.reserved_ != 0)
        return nullptr;
    if (req.sampleRate_ < 1 || req.sampleRate_ > kMaxRate || req.channels_ < 1 ||
        req.channels_ > kMaxChannels || toAv(req.format_) == AV_SAMPLE_FMT_NONE)
        return nullptr;
    int64_t const s0 = sampleIndex(req.start_, req.sampleRate_);
    int64_t const s1 = sampleIndex(req.end_, req.sampleRate_);
    // At 48000 Hz the limit is 28800000 samples. A start before zero is accepted within the same
    // limit and gets silence in front.
    if (s1 <= s0 || s1 - s0 > kMaxSeconds * req.sampleRate_ || s0 < -kMaxSeconds * req.sampleRate_)
        return nullptr;
    if (!configure(req.sampleRate_, req.channels_, req.format_)) return nullptr;

    // Contiguous with what was read before (or a little ahead): no seek.
    bool const near =
        positioned_ && (s0 == lastEnd_ || (s0 >= fifoStart_ && s0 <= writePos() + rate_ / 2));
    // At 48000 Hz a start up to 24000 samples past the write position is reached by decoding on.
    // The lastEnd_ test also covers a previous range that ended before the stream's first sample:
    // the fifo then begins after s0, yet no seek is needed.
    if (!near) seekTo(std::max<int64_t>(s0, 0));
    // The position is unknown after a seek until a frame is decoded. If none comes, the whole
    // range is returned as silence.
    while (!positioned_ && decodeMore()) {
    }
    dropUntil(s0);
    while (positioned_ && writePos() < s0 && decodeMore()) dropUntil(s0);
    // The decodeMore call that meets the end returns false but may have pushed the resampler's
    // last samples, so drop once more.
    dropUntil(s0);
    while (positioned_ && writePos() < s1 && decodeMore()) {
    }

    int const bps = bytesPerSample(format_) * channels_;
    int64_t const n = s1 - s0;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(n) * bps,
                                                        format_ == SampleFormat_U8 ? 0x80 : 0);
    if (positioned_) {
        // Silence before the stream's first sample, then what the fifo holds, then silence.
        int64_t const lead = std::clamp<int64_t>(fifoStart_ - s0, 0, n);
        // With the fifo starting at 1000 and a range from 400 to 1600, lead is 600 and at most 600
        // samples are taken; whatever is missing stays silent from the prefill.
        int const take = int(std::min<int64_t>(n - lead, av_audio_fifo_size(fifo_.get())));
        if (take > 0) {
            uint8_t* dst[1] = {bytes->data() + lead * bps};
            av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(dst), take);
            fifoStart_ += take;
        }
        // The next contiguous request starts at s1 whatever was missing.
        if (fifoStart_ < s1 && av_audio_fifo_size(fifo_.get()) == 0) fifoStart_ = s1;
    }
    lastEnd_ = s1;
    auto out = std::make_shared<AFrameCtx>();
    out->data_ = bytes->data();
    out->samples_ = int(n);
    out->sampleRate_ = rate_;
    out->channels_ = channels_;
    out->format_ = format_;
    out->nbytes_ = int(bytes->size());
    out->start_ = req.start_;
    // Moving the shared pointer leaves the vector's bytes where they are, so data_ stays valid as
    // long as storage_ lives.
    out->storage_ = std::move(bytes);
    return out;
}

}  // namespace ff
