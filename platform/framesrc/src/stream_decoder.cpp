#include "stream_decoder.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace ff {

namespace {

// Damaged files can make every packet fail; after this many in a row the stream is over.
int const kMaxErrorsInRow = 200;

int decoderThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(std::min(n, 16u));
}

// Every picture a keyframe (by the codec, or by the first entries of the
// demuxer's index): a proxy, an intra-frame camera format.
bool intraOnly(AVStream const* st) {
    AVCodecDescriptor const* d = avcodec_descriptor_get(st->codecpar->codec_id);
    if (d && (d->props & AV_CODEC_PROP_INTRA_ONLY)) return true;
    int const entries = avformat_index_get_entries_count(st);
    if (entries < 2) return false;
    for (int i = 0; i < std::min(entries, 64); ++i) {
        AVIndexEntry const* e = avformat_index_get_entry(const_cast<AVStream*>(st), i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME)) return false;
    }
    return true;
}

}  // namespace

StreamDecoder::StreamDecoder(FormatPtr fmt, int index, std::atomic<bool> const* cancel)
    : fmt_(std::move(fmt)), pkt_(makePacket()), cancel_(cancel) {
    if (!fmt_ || !pkt_ || index < 0 || unsigned(index) >= fmt_->nb_streams) return;
    stream_ = fmt_->streams[index];
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        fmt_->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVCodec const* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!codec) return;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream_->codecpar) < 0) return;
    ctx->pkt_timebase = stream_->time_base;
    if (stream_->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        ctx->thread_count = decoderThreads();
        // Frame threads hold back each picture until as many more are under
        // way: after a seek, which an intra-only stream makes for almost any
        // request, that is several pictures decoded for one. Slices only there.
        ctx->thread_type = intraOnly(stream_) ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;
    codec_ = std::move(ctx);
}

int StreamDecoder::feed() {
    if (eof_) return AVERROR_EOF;
    for (;;) {
        if (stopped()) return AVERROR_EXIT;
        int rc = av_read_frame(fmt_.get(), pkt_.get());
        if (rc < 0) {
            // End of file or an unreadable rest: let the decoder give out what it holds.
            eof_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            return 0;
        }
        if (pkt_->stream_index != stream_->index) {
            av_packet_unref(pkt_.get());
            continue;
        }
        if (pkt_->dts != AV_NOPTS_VALUE) lastDts_ = pkt_->dts;
        bool const key = pkt_->flags & AV_PKT_FLAG_KEY;
        if (justSought_ && !key) landsBetweenKeys_ = true;
        justSought_ = false;
        if (pkt_->pts != AV_NOPTS_VALUE) {
            if (key) {
                if (keyPts_ != AV_NOPTS_VALUE && pkt_->pts > keyPts_)
                    keyInterval_ = std::max(keyInterval_, pkt_->pts - keyPts_);
                keyPts_ = pkt_->pts;
            } else if (keyPts_ != AV_NOPTS_VALUE && pkt_->pts < keyPts_) {
                openGops_ = true;
            }
        }
        bool skippable = false;
        if (pkt_->pts != AV_NOPTS_VALUE) {
            skippable = pkt_->pts < maxPacketPts_ && maxPacketPts_ <= skipLimit_;
            if (pkt_->pts > maxPacketPts_) maxPacketPts_ = pkt_->pts;
        }
        codec_->skip_frame = skippable ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        rc = avcodec_send_packet(codec_.get(), pkt_.get());
        av_packet_unref(pkt_.get());
        if (rc == AVERROR(EAGAIN)) return AVERROR_BUG;  // only sent after receive drained it
        if (rc < 0 && ++errorsInRow_ > kMaxErrorsInRow) {
            eof_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
        }
        return 0;
    }
}

int StreamDecoder::next(AVFrame* out) {
    if (!codec_) return AVERROR(EINVAL);
    for (;;) {
        if (drained_) return AVERROR_EOF;
        if (stopped()) return AVERROR_EXIT;
        int rc = avcodec_receive_frame(codec_.get(), out);
        if (rc == 0) {
            errorsInRow_ = 0;
            return 0;
        }
        if (rc == AVERROR_EOF) {
            drained_ = true;
            return AVERROR_EOF;
        }
        if (rc != AVERROR(EAGAIN)) {
            if (++errorsInRow_ > kMaxErrorsInRow) return rc;
            continue;
        }
        rc = feed();
        if (rc < 0) return rc;
    }
}

int StreamDecoder::decodeKeyframe(int64_t target, AVFrame* out, int64_t* until) {
    if (!codec_) return AVERROR(EINVAL);
    PacketPtr key = makePacket();
    if (!key) return AVERROR(ENOMEM);
    bool have = false;
    // Read on a little past the target to learn where the next keyframe is shown.
    int64_t const lookAhead = av_rescale_q(1, AVRational{1, 1}, stream_->time_base);
    int64_t next = INT64_MAX, read = INT64_MIN;
    while (!stopped() && av_read_frame(fmt_.get(), pkt_.get()) >= 0) {
        if (pkt_->stream_index != stream_->index) {
            av_packet_unref(pkt_.get());
            continue;
        }
        int64_t const pts = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
        int64_t const dts = pkt_->dts != AV_NOPTS_VALUE ? pkt_->dts : pkt_->pts;
        bool const isKey = (pkt_->flags & AV_PKT_FLAG_KEY) && pts != AV_NOPTS_VALUE;
        if (isKey && pts <= target) {
            av_packet_unref(key.get());
            av_packet_move_ref(key.get(), pkt_.get());
            have = true;
            continue;
        }
        av_packet_unref(pkt_.get());
        if (isKey) next = std::min(next, pts);
        if (dts != AV_NOPTS_VALUE) read = std::max(read, dts);
        // Presentation follows decoding: no later packet is shown before `read`.
        if (next != INT64_MAX || (read != INT64_MIN && read > target + lookAhead)) break;
    }
    if (stopped()) return AVERROR_EXIT;
    if (!have) return AVERROR(EAGAIN);
    // Up to the next keyframe, or as far as the packets read tell.
    *until = next != INT64_MAX ? next : read != INT64_MIN ? std::max(read, target + 1) : target + 1;
    // The keyframe alone, then the end: the decoder gives it out at once.
    codec_->skip_frame = AVDISCARD_DEFAULT;
    int rc = avcodec_send_packet(codec_.get(), key.get());
    if (rc >= 0) rc = avcodec_send_packet(codec_.get(), nullptr);
    if (rc >= 0) rc = avcodec_receive_frame(codec_.get(), out);
    resetState();
    return rc;
}

void StreamDecoder::resetState() {
    avcodec_flush_buffers(codec_.get());
    eof_ = drained_ = false;
    maxPacketPts_ = INT64_MIN;
    lastDts_ = AV_NOPTS_VALUE;
    keyPts_ = AV_NOPTS_VALUE;
    errorsInRow_ = 0;
}

int StreamDecoder::seekDemuxer(int64_t ts) {
    int rc = av_seek_frame(fmt_.get(), stream_->index, ts, AVSEEK_FLAG_BACKWARD);
    // Some demuxers only seek with the generic interface.
    if (rc < 0) rc = avformat_seek_file(fmt_.get(), stream_->index, INT64_MIN, ts, ts, 0);
    return rc;
}

bool StreamDecoder::seek(int64_t ts) {
    if (!codec_) return false;
    // A demuxer that lands between keyframes makes decoding start at the next
    // keyframe, and an open keyframe needs the GOP before it: aim earlier by a
    // GOP for each.
    int64_t const gop =
        keyInterval_ > 0 ? keyInterval_ : av_rescale_q(2, AVRational{1, 1}, stream_->time_base);
    int64_t const back = (landsBetweenKeys_ ? gop : 0) + (openGops_ ? gop : 0);
    int rc = seekDemuxer(ts - back);
    resetState();
    justSought_ = true;
    return rc >= 0;
}

bool StreamDecoder::rewind() {
    if (!codec_) return false;
    int rc = -1;
    // Formats whose timestamps may jump (MPEG transport and program streams)
    // seek by timestamp through a search that can land a GOP late near the
    // start: the first byte is the start. Ogg's byte seek is unreliable.
    AVInputFormat const* in = fmt_->iformat;
    if ((in->flags & AVFMT_TS_DISCONT) && std::strcmp(in->name, "ogg") != 0)
        rc = av_seek_frame(fmt_.get(), -1, 0, AVSEEK_FLAG_BYTE);
    int64_t first = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    // Packets before the start (an AAC encoder's priming, which an edit list
    // hides) are the decoder's pre-roll: landing after them, the first
    // samples come out faded in from silence.
    if (AVIndexEntry const* e = avformat_index_get_entry(stream_, 0))
        if (e->timestamp != AV_NOPTS_VALUE) first = std::min(first, e->timestamp);
    if (rc < 0) rc = av_seek_frame(fmt_.get(), stream_->index, first, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) rc = avformat_seek_file(fmt_.get(), stream_->index, INT64_MIN, first, first, 0);
    if (rc < 0) rc = av_seek_frame(fmt_.get(), -1, 0, AVSEEK_FLAG_BYTE);
    resetState();
    return rc >= 0;
}
}  // namespace ff
