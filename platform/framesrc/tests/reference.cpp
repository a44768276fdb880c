/*
 * Produces expected values for other tests directly from FFmpeg and raw pixels.
 * referenceFrameTimes decodes the video stream from start to end, turning each frame's timestamp
 * into a reduced fraction of a second; checksum condenses a picture into one number. The two share
 * no state.
 */
#include "reference.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fstest {

std::vector<ff::Rational> referenceFrameTimes(std::string const& path) {
    std::vector<ff::Rational> times;
    AVFormatContext* fmt = nullptr;
    // A file that cannot be opened gives an empty list, as does one without a video stream.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return times;
    avformat_find_stream_info(fmt, nullptr);
    int const idx = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext* ctx = nullptr;
    if (idx >= 0) {
        AVStream* st = fmt->streams[idx];
        ctx = avcodec_alloc_context3(avcodec_find_decoder(st->codecpar->codec_id));
        avcodec_parameters_to_context(ctx, st->codecpar);
        ctx->pkt_timebase = st->time_base;
        avcodec_open2(ctx, nullptr, nullptr);
        // This is the container's start, not the video stream's, so pictures that begin after the
        // sound keep their delay.
        int64_t const start = fmt->start_time != AV_NOPTS_VALUE
            ? av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, st->time_base) : 0;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // A frame without a time follows the previous one by one frame interval.
        int64_t const interval = st->avg_frame_rate.num > 0
            ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(st->avg_frame_rate), st->time_base)) : 1;
        int64_t last = AV_NOPTS_VALUE;
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame) == 0) {
                int64_t pts = frame->best_effort_timestamp;
                // With no earlier frame to follow, the time is the movie's start, which becomes 0.
                if (pts == AV_NOPTS_VALUE) pts = last == AV_NOPTS_VALUE ? start : last + interval;
                last = pts;
                // Adding 0/1 changes no value but reduces the fraction: 40/1000 becomes 1/25.
                times.push_back(ff::Rational{(pts - start) * st->time_base.num, st->time_base.den} +
                                ff::Rational{0, 1});
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == idx) {
                avcodec_send_packet(ctx, pkt);
                // Emptying the decoder after each packet leaves it ready to accept the next one.
                drain();
            }
            av_packet_unref(pkt);
        }
        // A null packet makes the decoder release the frames it still holds back for reordering.
        avcodec_send_packet(ctx, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
    avformat_close_input(&fmt);
    return times;
}

uint64_t checksum(ff::VFrameCtx const& f) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < f.height_; ++y) {
        // Rows are linesize_ apart but only width_ * 4 bytes are hashed, so padding cannot change
        // the result.
        uint8_t const* row = f.pixels_ + size_t(y) * f.linesize_;
        for (int x = 0; x < f.width_ * 4; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

}  // namespace fstest
