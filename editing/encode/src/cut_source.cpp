/*
 * Opens a movie, refuses one whose H.264 stream cannot be cut by packet, and then hands out its
 * packets or decoded frames by number. open must succeed before the rest is used: it builds the
 * index that turns presentation times into packet places and frame numbers. Packet reads share one
 * demuxer position, remembered in next_, and decode takes its packets through the same reads, so
 * either kind of call moves the position for the other.
 */
#include "cut_source.h"

#include <algorithm>

namespace orxa::encode {

namespace {

Status cannot(std::string const& path, std::string const& why) {
    return Status::failure(StatusCode::CannotCutLosslessly,
                           path + " cannot be cut without encoding it again: " + why);
}

Status unreadable(std::string const& path, int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return Status::failure(StatusCode::BadInput, "cannot read " + path + " (" + text + ")");
}

}  // namespace

Status CutSource::open(std::string const& path) {
    path_ = path;
    AVFormatContext* raw = nullptr;
    // The "file:" prefix keeps a path containing a colon from being taken for another protocol.
    int rc = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, nullptr);
    if (rc < 0) return unreadable(path, rc);
    fmt_.reset(raw);
    if ((rc = avformat_find_stream_info(fmt_.get(), nullptr)) < 0) return unreadable(path, rc);
    index_ = av_find_best_stream(fmt_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index_ < 0) return cannot(path, "it has no pictures");
    AVCodecParameters const* par = stream()->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264)
        return cannot(path, std::string("its pictures are ") + avcodec_get_name(par->codec_id) +
                                ", not H.264");
    if (!parseAvcConfig(par->extradata, size_t(par->extradata_size), &avc_))
        return cannot(path, "its parameter sets are in the stream (Annex B), not in the container");
    if (par->field_order != AV_FIELD_PROGRESSIVE && par->field_order != AV_FIELD_UNKNOWN)
        return cannot(path, "its pictures are interlaced");
    // Indexing reads the file to its end and leaves next_ unknown, so the first packet request
    // seeks.
    Status s = indexGops(fmt_.get(), index_, avc_.lengthSize, &gops_);
    if (s.code == StatusCode::CannotCutLosslessly) return cannot(path, s.message);
    if (!s.ok()) return s;
    // Packets of the other streams are of no use from here on, so the demuxer may drop them.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        fmt_->streams[i]->discard = int(i) == index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    AVCodec const* codec = avcodec_find_decoder(par->codec_id);
    decoder_.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), par) < 0)
        return unreadable(path, AVERROR(ENOMEM));
    decoder_->pkt_timebase = stream()->time_base;
    decoder_->thread_count = 0;
    if ((rc = avcodec_open2(decoder_.get(), codec, nullptr)) < 0) return unreadable(path, rc);
    return {};
}

// Reads on until packet k comes and drops those before it: after a seek that lands on packet 10,
// asking for 12 drops 10 and 11, returns 12 and leaves next_ at 13. The end of the file counts as
// invalid data, since the index says the packet exists.
Status CutSource::readFrom(size_t k, AVPacket* out) {
    for (;;) {
        int const rc = av_read_frame(fmt_.get(), out);
        if (rc < 0) return unreadable(path_, rc == AVERROR_EOF ? AVERROR_INVALIDDATA : rc);
        if (out->stream_index != index_) {
            av_packet_unref(out);
            continue;
        }
        // Packets are known by their presentation time, one of its own for each frame
        // (Matroska keeps no decode times).
        size_t const got = gops_.packetAt(out->pts);
        next_ = got == SIZE_MAX ? SIZE_MAX : got + 1;
        if (got == k) return {};
        av_packet_unref(out);
        // Reading forward cannot reach k any more; after a seek near the packet, the caller tries
        // again from the start.
        if (got > k && got != SIZE_MAX) {
            next_ = SIZE_MAX;
            return Status::failure(StatusCode::BadInput, "the seek passed the packet");
        }
    }
}

Status CutSource::packet(size_t k, AVPacket* out) {
    // Requests in decode order carry on without a seek.
    if (k == next_) return readFrom(k, out);
    SourcePacket const& want = gops_.packets[k];
    // To the keyframe at or before the packet; from the start if the demuxer lands after it.
    av_seek_frame(fmt_.get(), index_, want.pts, AVSEEK_FLAG_BACKWARD);
    if (readFrom(k, out).ok()) return {};
    av_seek_frame(fmt_.get(), index_, INT64_MIN / 2, AVSEEK_FLAG_BACKWARD);
    return readFrom(k, out);
}

// Feeds the group from its IDR picture, since later pictures may refer to earlier ones, and passes
// on frames from `first`. In a group of frames 50 to 99 with first 70 and end 80, frames 50 to 69
// are decoded and dropped. A hole in the wanted frames is an error, not a skipped call.
Status CutSource::decode(size_t g, int64_t first, int64_t end, OnFrame const& onFrame) {
    avcodec_flush_buffers(decoder_.get());
    ff::PacketPtr pkt = ff::makePacket();
    int64_t want = first;
    auto drain = [&]() -> Status {
        while (want < end && avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
            int64_t const ts = frame_->best_effort_timestamp;
            int64_t const n = gops_.frameOf(ts);
            Status s;
            if (n > want && n < end)
                s = Status::failure(StatusCode::BadInput,
                                    path_ + ": frame " + std::to_string(want) + " does not decode");
            else if (n == want)
                s = onFrame(frame_.get(), want++);
            av_frame_unref(frame_.get());
            if (!s.ok()) return s;
        }
        return {};
    };
    for (size_t k = gops_.gopStart[g]; k < gops_.gopStart[g + 1] && want < end; ++k) {
        Status s = packet(k, pkt.get());
        if (!s.ok()) return s;
        int const rc = avcodec_send_packet(decoder_.get(), pkt.get());
        av_packet_unref(pkt.get());
        if (rc < 0) return unreadable(path_, rc);
        if (!(s = drain()).ok()) return s;
    }
    // A null packet makes the decoder give out the frames it still holds back for reordering.
    if (want < end) {
        avcodec_send_packet(decoder_.get(), nullptr);
        if (Status s = drain(); !s.ok()) return s;
    }
    // After draining, the decoder takes no packets until it is flushed.
    avcodec_flush_buffers(decoder_.get());
    if (want < end)
        return Status::failure(StatusCode::BadInput,
                               path_ + ": frame " + std::to_string(want) + " does not decode");
    return {};
}

}  // namespace orxa::encode
