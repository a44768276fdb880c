/*
 * Turns sound in the caller's format into frames an audio encoder takes, by way of a resampler and
 * a FIFO. Sound and silence both pass through convert(), which resamples into a scratch frame and
 * appends the result to the FIFO; pop() cuts frames from its front. init() has to succeed first,
 * since the other calls use the resampler, FIFO and encoder pointer it sets. drain() comes after
 * the last input and lets pop() release a short final frame.
 */
#include "sample_queue.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace orxa::encode {

namespace {

// Encoders that take frames of any size get this many samples at a time.
int const kFreeFrameSize = 1024;

Status failed(char const* what) {
    return Status::failure(StatusCode::EncodeFailed, std::string("could not ") + what);
}

}  // namespace

Status SampleQueue::init(AVSampleFormat format, int rate, int channels,
                         AVCodecContext const* encoder) {
    // Only the pointer is kept, so the encoder has to outlive the queue's use. It must already be
    // open, because avcodec_open2 is what fills in frame_size.
    encoder_ = encoder;
    inFormat_ = format;
    inChannels_ = channels;
    bool const anySize = encoder->frame_size <= 0 ||
                         (encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    frameSize_ = anySize ? kFreeFrameSize : encoder->frame_size;
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    AVChannelLayout out = encoder->ch_layout;  // swresample takes it by a plain pointer
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &out, encoder->sample_fmt, encoder->sample_rate, &in, format,
                                 rate, 0, nullptr);
    swr_.reset(raw);
    if (rc < 0 || swr_init(swr_.get()) < 0) return failed("set up the sound conversion");
    fifo_.reset(
        av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, frameSize_ * 4));
    if (!fifo_ || !scratch_) return failed("allocate the sound queue");
    return {};
}

Status SampleQueue::convert(uint8_t const* const* data, int count) {
    // An upper bound that counts samples the resampler still holds as well as the new ones, so one
    // call can take everything out.
    int const room = swr_get_out_samples(swr_.get(), count);
    if (room < 0) return failed("convert sound");
    av_frame_unref(scratch_.get());
    scratch_->format = encoder_->sample_fmt;
    // av_frame_get_buffer refuses a sound frame of zero samples, so a bound of 0 still allocates
    // one.
    scratch_->nb_samples = std::max(room, 1);
    if (av_channel_layout_copy(&scratch_->ch_layout, &encoder_->ch_layout) < 0 ||
        av_frame_get_buffer(scratch_.get(), 0) < 0)
        return failed("allocate sound");
    int const got =
        swr_convert(swr_.get(), scratch_->data, room, const_cast<uint8_t const**>(data), count);
    if (got < 0) return failed("convert sound");
    if (got > 0 &&
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(scratch_->data), got) < got)
        return failed("queue sound");
    return {};
}

Status SampleQueue::push(AVFrame const* samples) {
    return convert(const_cast<uint8_t const* const*>(samples->extended_data), samples->nb_samples);
}

Status SampleQueue::pushSilence(int64_t count) {
    int const chunk = 4096;
    int const planes = av_sample_fmt_is_planar(inFormat_) ? inChannels_ : 1;
    std::vector<uint8_t*> data(size_t(planes), nullptr);
    uint8_t* buffer = nullptr;
    // One allocation holds all planes and data[0] is its start, so freeing that pointer frees them
    // all. The block is silenced once and reused: a count of 10000 goes in as 4096, 4096 and 1808,
    // and zero or less adds nothing.
    if (av_samples_alloc(data.data(), nullptr, inChannels_, chunk, inFormat_, 0) < 0)
        return failed("allocate silence");
    buffer = data[0];
    av_samples_set_silence(data.data(), 0, chunk, inChannels_, inFormat_);
    Status status;
    while (count > 0 && status.ok()) {
        int const n = int(std::min<int64_t>(count, chunk));
        status = convert(data.data(), n);
        count -= n;
    }
    av_free(buffer);
    return status;
}

Status SampleQueue::drain() {
    drained_ = true;
    // Null input makes swresample flush the samples it kept back for its filter.
    return convert(nullptr, 0);
}

Status SampleQueue::pop(AVFrame* out, bool* got) {
    // With a frame size of 1024 and 1500 samples waiting, the first call gives 1024 and the next
    // gives none; after drain() the remaining 476 come out as a short frame.
    int const waiting = av_audio_fifo_size(fifo_.get());
    *got = !(waiting == 0 || (waiting < frameSize_ && !drained_));
    if (!*got) return {};
    out->format = encoder_->sample_fmt;
    out->sample_rate = encoder_->sample_rate;
    out->nb_samples = std::min(waiting, frameSize_);
    if (av_channel_layout_copy(&out->ch_layout, &encoder_->ch_layout) < 0 ||
        av_frame_get_buffer(out, 0) < 0)
        return failed("allocate sound");
    if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(out->data), out->nb_samples) <
        out->nb_samples)
        return failed("read the sound queue");
    // Counts samples at the encoder's rate, after resampling, so it can differ from the caller's
    // input positions.
    out->pts = nextPts_;
    nextPts_ += out->nb_samples;
    return {};
}

}  // namespace orxa::encode
