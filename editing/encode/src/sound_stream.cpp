/*
 * Places sound on the movie's timeline by sample number and feeds it to an encoder whose packets
 * go to the muxer or a given sink. Each write passes through the queue, which converts and
 * reframes it, and whatever full frames result are encoded at once. open() comes first and
 * finish() after the last write, to flush the queue and then the encoder.
 */
#include "sound_stream.h"

#include "codec_setup.h"

namespace orxa::encode {

namespace {

Status bad(std::string text) { return Status::failure(StatusCode::BadInput, std::move(text)); }

}  // namespace

Status SoundStream::open(Muxer& muxer, AVCodec const* codec, AudioSpec const& format,
                         PresetDef const& preset, StreamEncoder::PacketSink deliver) {
    format_ = format;
    if (!frame_) return Status::failure(StatusCode::EncodeFailed, "out of memory");
    encoder_ = std::make_unique<StreamEncoder>(
        codec, [&](AVCodecContext* c) { setUpAudio(c, format, preset); }, OptionList{},
        muxer.wantsGlobalHeader());
    if (!encoder_->ok()) return encoder_->status();
    // The queue is set up last because it reads the frame size, format and layout of the opened
    // encoder.
    Status s = connectToNewStream(*encoder_, muxer, std::move(deliver));
    if (!s.ok()) return s;
    return queue_.init(format.sampleFormat, format.sampleRate, format.channels, encoder_->codec());
}

Status SoundStream::write(AVFrame const* samples, int64_t first) {
    if (!encoder_) return bad("the movie was opened without sound");
    // A sample rate of 0 counts as not stated and is accepted; any other value has to match.
    if (!samples || samples->nb_samples < 0 || samples->format != format_.sampleFormat ||
        samples->ch_layout.nb_channels != format_.channels ||
        (samples->sample_rate != 0 && samples->sample_rate != format_.sampleRate))
        return bad("sound in another format, rate or channel count than the movie's");
    if (first < end_)
        return bad("sound at sample " + std::to_string(first) + " goes back before " +
                   std::to_string(end_));
    // With end_ at 48000 and first at 50000, 2000 samples of silence fill the gap; 1024 samples
    // then move end_ to 51024. Both count at the input's rate, and end_ moves only when every step
    // succeeded.
    Status s = first > end_ ? queue_.pushSilence(first - end_) : Status{};
    if (s.ok()) s = queue_.push(samples);
    if (s.ok()) s = encodeWaiting();
    if (s.ok()) end_ = first + samples->nb_samples;
    return s;
}

Status SoundStream::finish() {
    if (!encoder_) return {};
    Status s = queue_.drain();
    if (s.ok()) s = encodeWaiting();
    // The null frame has to follow the queue's last samples, since the encoder takes no more sound
    // after it.
    if (s.ok()) s = encoder_->send(nullptr);
    return s;
}

Status SoundStream::encodeWaiting() {
    for (bool got = true;;) {
        Status s = queue_.pop(frame_.get(), &got);
        if (s.ok() && got) s = encoder_->send(frame_.get());
        // Runs before either return, so that pop() gets an empty frame next time even after a
        // failure.
        av_frame_unref(frame_.get());
        if (!s.ok() || !got) return s;
    }
}

}  // namespace orxa::encode
