#include "encode/movie_writer.h"

#include <atomic>

#include "codec_setup.h"
#include "muxer.h"
#include "part_file.h"
#include "picture_converter.h"
#include "sample_queue.h"
#include "stream_encoder.h"
#include "subtitle_stream.h"

namespace orxa::encode {

namespace {

Status bad(std::string text) { return Status::failure(StatusCode::BadInput, std::move(text)); }

}  // namespace

struct MovieWriter::Impl {
    enum class State { Closed, Open, Finished, Failed };

    std::atomic<bool> cancelled{false};
    State state = State::Closed;
    Status failure;  // the first one, returned by every later call
    OutputSpec spec;
    PresetDef const* preset = nullptr;
    std::string part;
    bool partCreated = false;
    // Declared before the encoders, which write into it, so it is closed after them.
    std::unique_ptr<Muxer> muxer;
    std::unique_ptr<StreamEncoder> video;
    std::unique_ptr<StreamEncoder> audio;
    std::unique_ptr<SubtitleStream> subtitles;
    std::unique_ptr<PictureConverter> pictures;
    SampleQueue sound;
    ff::FramePtr picture = ff::makeFrame();
    ff::FramePtr samples = ff::makeFrame();
    int64_t lastNumber = -1;  // the last picture's frame number
    int64_t soundEnd = 0;     // samples given so far, gaps included

    // Stops for good: closes the file, removes the part file, keeps the reason.
    Status fail(Status status) {
        if (state == State::Failed) return failure;
        failure = std::move(status);
        state = State::Failed;
        video.reset();
        audio.reset();
        subtitles.reset();
        muxer.reset();
        if (partCreated) removePart(part);
        return failure;
    }

    // Ok while the writer may go on; a cancel seen here fails it.
    Status usable() {
        if (state == State::Failed) return failure;
        if (state != State::Open) return bad("the writer is not open");
        if (cancelled.load())
            return fail(Status::failure(StatusCode::Cancelled, "export cancelled"));
        return {};
    }

    Status openStreams(Encoders const& encoders) {
        muxer = std::make_unique<Muxer>(&cancelled, spec.path);
        Status s = muxer->create(containerFor(spec.path), part);
        if (!s.ok()) return s;
        if (spec.video) {
            VideoSpec const v = *spec.video;
            PresetDef const& p = *preset;
            video = std::make_unique<StreamEncoder>(
                encoders.video, [&](AVCodecContext* c) { setUpVideo(c, v, p); }, p.videoOptions,
                muxer->wantsGlobalHeader());
            if (!video->ok()) return video->status();
            if (!(s = connect(*video)).ok()) return s;
            pictures = std::make_unique<PictureConverter>(video->codec());
        }
        if (spec.audio) {
            AudioSpec const a = *spec.audio;
            PresetDef const& p = *preset;
            audio = std::make_unique<StreamEncoder>(
                encoders.audio, [&](AVCodecContext* c) { setUpAudio(c, a, p); }, OptionList{},
                muxer->wantsGlobalHeader());
            if (!audio->ok()) return audio->status();
            if (!(s = connect(*audio)).ok()) return s;
            s = sound.init(a.sampleFormat, a.sampleRate, a.channels, audio->codec());
            if (!s.ok()) return s;
        }
        if (!spec.subtitles.empty()) {
            subtitles = std::make_unique<SubtitleStream>();
            s = subtitles->open(*muxer, spec.path, spec.subtitles, muxer->wantsGlobalHeader());
            if (!s.ok()) return s;
        }
        partCreated = true;  // from here on the file may exist, even when the header fails
        return muxer->start();
    }

    // The encoder's packets to a stream of their own in the file.
    Status connect(StreamEncoder& encoder) {
        AVStream* stream = muxer->addStream(encoder.codec());
        if (!stream)
            return Status::failure(StatusCode::EncodeFailed, "could not add a stream to the file");
        AVCodecContext const* codec = encoder.codec();
        Muxer* out = muxer.get();
        encoder.setSink([codec, stream, out](AVPacket* packet) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            return out->write(packet);
        });
        return {};
    }

    // Every whole frame of sound that waits, to the encoder.
    Status encodeSound() {
        for (bool got = true;;) {
            Status s = sound.pop(samples.get(), &got);
            if (s.ok() && got) s = audio->send(samples.get());
            av_frame_unref(samples.get());
            if (!s.ok() || !got) return s;
        }
    }

    Status endStreams() {
        if (audio) {
            Status s = sound.drain();
            if (s.ok()) s = encodeSound();
            if (s.ok()) s = audio->send(nullptr);
            if (!s.ok()) return s;
        }
        if (video) {
            Status s = video->send(nullptr);
            if (!s.ok()) return s;
        }
        if (subtitles) {
            Status s = subtitles->writeAll();
            if (!s.ok()) return s;
        }
        Status s = muxer->finish();
        if (!s.ok()) return s;
        video.reset();
        audio.reset();
        subtitles.reset();
        muxer.reset();
        return commitPart(part, spec.path, spec.overwrite);
    }
};

MovieWriter::MovieWriter() : impl_(std::make_unique<Impl>()) {}

MovieWriter::~MovieWriter() {
    if (impl_->state == Impl::State::Open)
        impl_->fail(Status::failure(StatusCode::Cancelled, "the writer was closed unfinished"));
}

Status MovieWriter::open(OutputSpec const& spec) {
    Impl& d = *impl_;
    if (d.state != Impl::State::Closed) return bad("the writer was opened already");
    d.spec = spec;
    d.part = partPathFor(spec.path);
    d.state = Impl::State::Open;
    if (!d.picture || !d.samples)
        return d.fail(Status::failure(StatusCode::EncodeFailed, "out of memory"));
    Status s = checkSpec(spec);
    if (s.ok()) s = checkPreset(spec.preset, spec.path);
    AVCodecID subtitleCodec = AV_CODEC_ID_NONE;
    if (s.ok() && !spec.subtitles.empty()) s = subtitleCodecFor(spec.path, &subtitleCodec);
    if (!s.ok()) return d.fail(s);
    d.preset = findPreset(spec.preset);
    Encoders encoders;
    s = resolveEncoders(*d.preset, containerFor(spec.path),
                        spec.audio ? spec.audio->sampleFormat : AV_SAMPLE_FMT_NONE, &encoders);
    if (s.ok()) s = checkTarget(spec.path, spec.overwrite);
    if (s.ok()) s = d.openStreams(encoders);
    if (s.ok() && d.cancelled.load())
        s = Status::failure(StatusCode::Cancelled, "export cancelled");
    return s.ok() ? s : d.fail(s);
}

Status MovieWriter::writeVideo(AVFrame const* frame, int64_t number) {
    Impl& d = *impl_;
    if (Status s = d.usable(); !s.ok()) return s;
    if (!d.video) return d.fail(bad("the movie was opened without pictures"));
    if (!frame || frame->width <= 0 || frame->height <= 0 || !frame->data[0])
        return d.fail(bad("a picture without data"));
    if (number <= d.lastNumber || number < 0)
        return d.fail(bad("picture " + std::to_string(number) + " comes after picture " +
                          std::to_string(d.lastNumber)));
    Status s = d.pictures->prepare(frame, d.picture.get());
    if (s.ok()) {
        d.picture->pts = number;
        // The source's frame types are no orders for this encoder.
        d.picture->pict_type = AV_PICTURE_TYPE_NONE;
        d.picture->key_frame = 0;
        s = d.video->send(d.picture.get());
    }
    av_frame_unref(d.picture.get());
    // The cues that start by the end of this picture, beside it in the file.
    if (s.ok() && d.subtitles) {
        const AVRational frame = av_inv_q(d.spec.video->frameRate);
        s = d.subtitles->writeUntil(av_rescale_q(number + 1, frame, AVRational{1, 1000}));
    }
    if (!s.ok()) return d.fail(s);
    d.lastNumber = number;
    return {};
}

Status MovieWriter::writeAudio(AVFrame const* samples, int64_t first) {
    Impl& d = *impl_;
    if (Status s = d.usable(); !s.ok()) return s;
    if (!d.audio) return d.fail(bad("the movie was opened without sound"));
    AudioSpec const& a = *d.spec.audio;
    if (!samples || samples->nb_samples < 0 || samples->format != a.sampleFormat ||
        samples->ch_layout.nb_channels != a.channels ||
        (samples->sample_rate != 0 && samples->sample_rate != a.sampleRate))
        return d.fail(bad("sound in another format, rate or channel count than the movie's"));
    if (first < d.soundEnd)
        return d.fail(bad("sound at sample " + std::to_string(first) + " goes back before " +
                          std::to_string(d.soundEnd)));
    Status s = first > d.soundEnd ? d.sound.pushSilence(first - d.soundEnd) : Status{};
    if (s.ok()) s = d.sound.push(samples);
    if (s.ok()) s = d.encodeSound();
    if (!s.ok()) return d.fail(s);
    d.soundEnd = first + samples->nb_samples;
    return {};
}

Status MovieWriter::finish() {
    Impl& d = *impl_;
    if (Status s = d.usable(); !s.ok()) return s;
    Status s = d.endStreams();
    if (!s.ok()) return d.fail(s);
    d.state = Impl::State::Finished;
    return {};
}

void MovieWriter::cancel() { impl_->cancelled.store(true); }

std::string MovieWriter::partPath() const { return impl_->part; }

int64_t MovieWriter::convertedPictures() const {
    return impl_->pictures ? impl_->pictures->converted() : 0;
}

}  // namespace orxa::encode
