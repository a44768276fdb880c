/*
 * Decodes one stream of a file and hands each frame with its start time to a callback. The
 * constructor sets ctx_ only after the codec has opened, and the decoding methods return at once
 * without it. decodeAll and decodeFrom position the demuxer and then run the shared loop in
 * decode; frameAt and frameTimes build on them. All passes over a Stream share its demuxer, codec
 * and frame, so one must finish before the next begins.
 */
#include "ffref/stream.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ffref {

Stream::Stream(std::string const& path, AVMediaType type, int threads) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return;
    fmt_.reset(raw);
    if (avformat_find_stream_info(fmt_.get(), nullptr) < 0) return;
    index_ = av_find_best_stream(fmt_.get(), type, -1, -1, nullptr, 0);
    if (index_ < 0 || !pkt_ || !frame_) return;
    AVStream* st = fmt_->streams[index_];
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        fmt_->streams[i]->discard = int(i) == index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVCodec const* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return;
    ff::CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return;
    ctx->pkt_timebase = st->time_base;
    if (type == AVMEDIA_TYPE_VIDEO) {
        ctx->thread_count = threads;
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;
    ctx_ = std::move(ctx);
    if (fmt_->start_time != AV_NOPTS_VALUE)
        origin_ = av_rescale_q(fmt_->start_time, AV_TIME_BASE_Q, st->time_base);
    // At 25 fps and a time base of 1/12800 this gives 512; the minimum of 1 keeps untimed frames
    // advancing when the time base is coarse.
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        interval_ =
            std::max<int64_t>(1, av_rescale_q(1, av_inv_q(st->avg_frame_rate), st->time_base));
}

ff::Rational Stream::secondsOf(int64_t pts) const {
    AVRational const tb = stream()->time_base;
    // Adding 0/1 keeps the value but reduces the fraction: 512/12800 becomes 1/25.
    return ff::Rational{(pts - origin_) * tb.num, tb.den} + ff::Rational{0, 1};
}

int64_t Stream::ptsOf(double seconds) const {
    // The small addition keeps a time that falls on a tick from dropping to the one before when
    // the division comes out just below the whole number.
    return origin_ + int64_t(std::floor(seconds / av_q2d(stream()->time_base) + 1e-6));
}

void Stream::decodeAll(OnFrame const& onFrame) {
    if (!ok()) return;
    if (read_) {  // a fresh file is read straight, without a seek
        av_seek_frame(fmt_.get(), index_, INT64_MIN / 2, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(ctx_.get());
    }
    decode(onFrame);
}

void Stream::decodeFrom(double seconds, OnFrame const& onFrame) {
    if (!ok()) return;
    av_seek_frame(fmt_.get(), index_, ptsOf(seconds), AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(ctx_.get());
    decode(onFrame);
}

// One send/receive loop: every packet of the stream, then the end.
void Stream::decode(OnFrame const& onFrame) {
    read_ = true;
    bool more = true;
    int64_t last = AV_NOPTS_VALUE;
    auto drain = [&] {
        while (more && avcodec_receive_frame(ctx_.get(), frame_.get()) == 0) {
            int64_t pts = frame_->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) pts = last == AV_NOPTS_VALUE ? origin_ : last + interval_;
            last = pts;
            more = onFrame(frame_.get(), secondsOf(pts));
            av_frame_unref(frame_.get());
        }
    };
    while (more && av_read_frame(fmt_.get(), pkt_.get()) >= 0) {
        if (pkt_->stream_index == index_) {
            avcodec_send_packet(ctx_.get(), pkt_.get());  // a damaged packet is skipped
            drain();
        }
        av_packet_unref(pkt_.get());
    }
    if (!more) return;
    // A null packet makes the codec give out the frames it still holds for reordering or
    // threading. A pass stopped by its callback skips this; the flush before the next pass
    // discards them.
    avcodec_send_packet(ctx_.get(), nullptr);
    drain();
}

AVFrame const* Stream::frameAt(double seconds) {
    av_frame_unref(shown_.get());
    bool have = false;
    decodeFrom(seconds, [&](AVFrame* frame, ff::Rational start) {
        // The first frame that starts later ends the pass, leaving its predecessor in shown_. The
        // tolerance admits a frame at the requested time despite rounding.
        if (start.toDouble() > seconds + 1e-9) return false;
        av_frame_unref(shown_.get());
        // Takes over the picture without copying; the unref in decode then meets an empty frame.
        av_frame_move_ref(shown_.get(), frame);
        have = true;
        return true;
    });
    return have ? shown_.get() : nullptr;
}

std::vector<ff::Rational> frameTimes(std::string const& path) {
    std::vector<ff::Rational> times;
    Stream video(path, AVMEDIA_TYPE_VIDEO);
    video.decodeAll([&](AVFrame*, ff::Rational start) {
        times.push_back(start);
        return true;
    });
    return times;
}

}  // namespace ffref
