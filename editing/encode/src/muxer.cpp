/*
 * Wraps one libavformat output context from its creation to the closed file. The calls go in the
 * order create(), addStream() for each stream, start(), write() for each packet, finish(). The
 * cancel flag reaches libavformat through the interrupt callback, and FFmpeg errors are turned
 * into a Status by failure().
 */
#include "muxer.h"

#include <cstring>

#include "part_file.h"

namespace orxa::encode {

void Muxer::OutputCloser::operator()(AVFormatContext* p) const {
    // Closed by hand because avformat_free_context() does not close the I/O context. After
    // finish() the pointer is null already and this does nothing.
    avio_closep(&p->pb);
    avformat_free_context(p);
}

Muxer::Muxer(std::atomic<bool> const* cancel, std::string shownName)
    : cancel_(cancel), shownName_(std::move(shownName)) {}

Muxer::~Muxer() = default;

int Muxer::interrupted(void* opaque) {
    // A nonzero answer makes FFmpeg give up the I/O with AVERROR_EXIT, which becomes Cancelled.
    // Relaxed order is enough, as the flag guards no other data.
    return static_cast<std::atomic<bool> const*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

Status Muxer::failure(int averror) const {
    // Tested first, so that a cancel is not reported as the write error it may have caused.
    if (averror == AVERROR_EXIT) return ioFailure(averror, shownName_);
    // A write error stays in the I/O context; it says more than the muxer's own result.
    if (ctx_ && ctx_->pb && ctx_->pb->error < 0) return ioFailure(ctx_->pb->error, shownName_);
    if (averror == AVERROR(EINVAL) || averror == AVERROR_INVALIDDATA) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(averror, text, sizeof text);
        return Status::failure(StatusCode::EncodeFailed,
                               "the muxer refused the data for " + shownName_ + " (" + text + ")");
    }
    return ioFailure(averror, shownName_);
}

Status Muxer::create(AVOutputFormat const* format, std::string const& partPath) {
    AVFormatContext* raw = nullptr;
    // "file:" keeps a name with a colon from being read as a protocol.
    std::string const url = "file:" + partPath;
    // Only allocates the context and stores the name; nothing is touched on the disk before
    // start().
    int const rc = avformat_alloc_output_context2(&raw, format, nullptr, url.c_str());
    if (rc < 0 || !raw) return failure(rc < 0 ? rc : AVERROR(ENOMEM));
    ctx_.reset(raw);
    ctx_->interrupt_callback =
        AVIOInterruptCB{&Muxer::interrupted, const_cast<std::atomic<bool>*>(cancel_)};
    return {};
}

bool Muxer::wantsGlobalHeader() const { return ctx_->oformat->flags & AVFMT_GLOBALHEADER; }

AVStream* Muxer::addStream(AVCodecContext const* codec) {
    AVStream* st = avformat_new_stream(ctx_.get(), nullptr);
    if (!st) return nullptr;
    // Copies the encoder's extradata too, so the encoder must be open by now. On failure the new
    // stream stays with the context, which frees it.
    if (avcodec_parameters_from_context(st->codecpar, codec) < 0) return nullptr;
    st->time_base = codec->time_base;  // a hint; the muxer may choose its own at the header
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = codec->framerate;
        st->r_frame_rate = codec->framerate;
        st->sample_aspect_ratio = codec->sample_aspect_ratio;
    }
    return st;
}

AVStream* Muxer::addStream(AVCodecParameters const* parameters, AVRational timeBase) {
    AVStream* st = avformat_new_stream(ctx_.get(), nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, parameters) < 0) return nullptr;
    st->codecpar->codec_tag = 0;  // the target container's own tag
    st->time_base = timeBase;
    return st;
}

Status Muxer::start() {
    int rc = avio_open2(&ctx_->pb, ctx_->url, AVIO_FLAG_WRITE, &ctx_->interrupt_callback, nullptr);
    if (rc < 0) return failure(rc);
    AVDictionary* options = nullptr;
    // Makes the muxer move the index to the front of the file while it writes the trailer, so
    // playback can begin before the whole file is loaded.
    if (strcmp(ctx_->oformat->name, "mp4") == 0) av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(ctx_.get(), &options);
    // avformat_write_header() leaves the options it did not use in the dictionary, so it is freed
    // whatever the result.
    av_dict_free(&options);
    return rc < 0 ? failure(rc) : Status{};
}

Status Muxer::write(AVPacket* packet) {
    // Takes over the packet's reference and may hold the packet back until the other streams catch
    // up.
    int const rc = av_interleaved_write_frame(ctx_.get(), packet);
    return rc < 0 ? failure(rc) : Status{};
}

Status Muxer::finish() {
    int rc = av_write_trailer(ctx_.get());
    if (rc < 0) return failure(rc);
    // A good trailer result is not enough, since bytes may still sit in the buffer: flush them,
    // look at the stored error, then check the close as well.
    avio_flush(ctx_->pb);
    if (ctx_->pb->error < 0) return failure(ctx_->pb->error);
    rc = avio_closep(&ctx_->pb);
    return rc < 0 ? failure(rc) : Status{};
}

}  // namespace orxa::encode
