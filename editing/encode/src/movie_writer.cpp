/*
 * Exports a movie through a part file that takes the target's name only once it is complete.
 * open() checks the request before anything is created, then builds the muxer and one stream for
 * each kind of content asked for. writeVideo() and writeAudio() feed those streams, which share
 * the one muxer, and finish() drains them, closes the file and commits it. Impl holds all the
 * state; a failure in an open writer goes through Impl::fail(), which tears everything down and
 * makes the first reason permanent.
 */
#include "encode/movie_writer.h"

#include <atomic>

#include "codec_setup.h"
#include "muxer.h"
#include "part_file.h"
#include "picture_converter.h"
#include "sound_stream.h"
#include "stream_encoder.h"
#include "subtitle_stream.h"

namespace orxa::encode {

namespace {

// Builds the status only. A caller that must also end the export passes it on to fail().
Status bad(std::string text) { return Status::failure(StatusCode::BadInput, std::move(text)); }

}  // namespace

struct MovieWriter::Impl {
    enum class State { Closed, Open, Finished, Failed };

    // Set by cancel() and read by usable(), open() and the muxer's I/O callback; it is never
    // cleared, so a cancelled writer cannot be used again.
    std::atomic<bool> cancelled{false};
    State state = State::Closed;
    Status failure;  // the first one, returned by every later call
    OutputSpec spec;
    PresetDef const* preset = nullptr;
    std::string part;
    // Guards removePart(): a failure before the muxer starts must not delete a file of that name
    // which this writer did not make.
    bool partCreated = false;
    // Declared before the encoders, which write into it, so it is closed after them.
    std::unique_ptr<Muxer> muxer;
    std::unique_ptr<StreamEncoder> video;
    std::unique_ptr<SoundStream> audio;
    std::unique_ptr<SubtitleStream> subtitles;
    std::unique_ptr<PictureConverter> pictures;
    ff::FramePtr picture = ff::makeFrame();
    // Starting at -1 lets picture 0 pass the strictly-greater test in writeVideo().
    int64_t lastNumber = -1;  // the last picture's frame number

    // Stops for good: closes the file, removes the part file, keeps the reason.
    Status fail(Status status) {
        // A second failure neither replaces the first reason nor repeats the clean-up.
        if (state == State::Failed) return failure;
        failure = std::move(status);
        state = State::Failed;
        // The encoders go before the muxer they write into, and the muxer before the file is
        // removed. The picture converter stays, so convertedPictures() still answers after a
        // failure.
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
        // Not sent through fail(): a stray call before open() or after finish() is refused without
        // changing the state, so a finished movie stays finished.
        if (state != State::Open) return bad("the writer is not open");
        if (cancelled.load())
            return fail(Status::failure(StatusCode::Cancelled, "export cancelled"));
        return {};
    }

    Status openStreams(Encoders const& encoders) {
        muxer = std::make_unique<Muxer>(&cancelled, spec.path);
        // The container context must exist first, because wantsGlobalHeader() and addStream() read
        // it.
        Status s = muxer->create(containerFor(spec.path), part);
        if (!s.ok()) return s;
        if (spec.video) {
            VideoSpec const v = *spec.video;
            PresetDef const& p = *preset;
            video = std::make_unique<StreamEncoder>(
                encoders.video, [&](AVCodecContext* c) { setUpVideo(c, v, p); }, p.videoOptions,
                muxer->wantsGlobalHeader());
            if (!video->ok()) return video->status();
            if (!(s = connectToNewStream(*video, *muxer)).ok()) return s;
            pictures = std::make_unique<PictureConverter>(video->codec());
        }
        if (spec.audio) {
            audio = std::make_unique<SoundStream>();
            if (!(s = audio->open(*muxer, encoders.audio, *spec.audio, *preset)).ok()) return s;
        }
        if (!spec.subtitles.empty()) {
            subtitles = std::make_unique<SubtitleStream>();
            s = subtitles->open(*muxer, spec.path, spec.subtitles, muxer->wantsGlobalHeader());
            if (!s.ok()) return s;
        }
        partCreated = true;  // from here on the file may exist, even when the header fails
        // Comes after all the streams are added, since libavformat fixes the set of streams when
        // it writes the header.
        return muxer->start();
    }

    // Ends the movie in a fixed order: the encoders' last packets and the remaining cues first,
    // then the trailer, which must follow every packet, then the rename, which needs the closed
    // file. On an error it returns at once and leaves the clean-up to fail() in finish().
    Status endStreams() {
        if (audio) {
            Status s = audio->finish();
            if (!s.ok()) return s;
        }
        if (video) {
            // A null frame is FFmpeg's mark for the end of a stream; it lets out the pictures an
            // encoder still holds back.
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

// A writer dropped while open counts as cancelled, so its part file does not stay behind.
MovieWriter::~MovieWriter() {
    if (impl_->state == Impl::State::Open)
        impl_->fail(Status::failure(StatusCode::Cancelled, "the writer was closed unfinished"));
}

Status MovieWriter::open(OutputSpec const& spec) {
    Impl& d = *impl_;
    // Returned without fail(), so a second open() does not disturb a running export. A writer
    // whose open() failed is not Closed either and needs a new object.
    if (d.state != Impl::State::Closed) return bad("the writer was opened already");
    d.spec = spec;
    d.part = partPathFor(spec.path);
    d.state = Impl::State::Open;
    if (!d.picture) return d.fail(Status::failure(StatusCode::EncodeFailed, "out of memory"));
    Status s = checkSpec(spec);
    if (s.ok()) s = checkPreset(spec.preset, spec.path);
    AVCodecID subtitleCodec = AV_CODEC_ID_NONE;
    // The codec itself is not used here; the call only finds out early whether this container can
    // take subtitles.
    if (s.ok() && !spec.subtitles.empty()) s = subtitleCodecFor(spec.path, &subtitleCodec);
    if (!s.ok()) return d.fail(s);
    // Not null, because checkPreset() has just found the same name.
    d.preset = findPreset(spec.preset);
    Encoders encoders;
    // Resolved again with the real sample format, since checkPreset() assumed 16-bit sound.
    // Without sound the format is NONE and encoders.audio stays null.
    s = resolveEncoders(*d.preset, containerFor(spec.path),
                        spec.audio ? spec.audio->sampleFormat : AV_SAMPLE_FMT_NONE, &encoders);
    // An early answer before any encoding work; commitPart() guards the target again at the
    // rename.
    if (s.ok()) s = checkTarget(spec.path, spec.overwrite);
    if (s.ok()) s = d.openStreams(encoders);
    // Catches a cancel that came during opening but met no I/O that could notice it.
    if (s.ok() && d.cancelled.load())
        s = Status::failure(StatusCode::Cancelled, "export cancelled");
    return s.ok() ? s : d.fail(s);
}

// Numbers must rise but may leave gaps: 0, 1, 5 is accepted, a second 5 is not. A refused picture
// ends the whole export instead of being skipped.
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
        // The time stamp is the frame number itself, so it counts in units of one frame duration.
        // Setting it here leaves the caller's frame alone, even when both share their buffers.
        d.picture->pts = number;
        // The source's frame types are no orders for this encoder.
        d.picture->pict_type = AV_PICTURE_TYPE_NONE;
        d.picture->key_frame = 0;
        s = d.video->send(d.picture.get());
    }
    // Done on success and failure alike: prepare() needs an empty frame, and a kept reference
    // would hold the caller's buffers.
    av_frame_unref(d.picture.get());
    // The cues that start by the end of this picture, beside it in the file.
    if (s.ok() && d.subtitles) {
        const AVRational frame = av_inv_q(d.spec.video->frameRate);
        // The end of this picture in milliseconds: at 25 pictures a second, number 24 gives 25 *
        // 1000 / 25 = 1000.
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
    Status s = d.audio->write(samples, first);
    return s.ok() ? s : d.fail(s);
}

Status MovieWriter::finish() {
    Impl& d = *impl_;
    if (Status s = d.usable(); !s.ok()) return s;
    Status s = d.endStreams();
    if (!s.ok()) return d.fail(s);
    // Reached only after the rename, so the destructor leaves a finished movie alone.
    d.state = Impl::State::Finished;
    return {};
}

// Only raises the flag. The call that notices it, or the destructor, does the closing and
// removing, so the encoders are not torn down under a running call.
void MovieWriter::cancel() { impl_->cancelled.store(true); }

// Empty before open(). The name remains after the end, when the file itself has been renamed or
// removed.
std::string MovieWriter::partPath() const { return impl_->part; }

int64_t MovieWriter::convertedPictures() const {
    return impl_->pictures ? impl_->pictures->converted() : 0;
}

}  // namespace orxa::encode
