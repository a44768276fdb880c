#include "plain_ffmpeg.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace fsbench {

namespace {

// Sends every packet of one stream to the decoder, then the end; `drain` takes
// the frames out after each packet.
template <class Drain>
void decodeStream(AVFormatContext* fmt, int index, AVCodecContext* ctx, AVPacket* pkt, Drain drain) {
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index) {
            avcodec_send_packet(ctx, pkt);
            drain();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
}

}  // namespace

uint64_t checksum(uint8_t const* data, size_t bytes) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < bytes; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

PlainVideo::PlainVideo(std::string const& path, int threads) {
    if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(fmt_, nullptr);
    index_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index_ < 0) return;
    AVStream* st = fmt_->streams[index_];
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        fmt_->streams[i]->discard = int(i) == index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVCodec const* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, st->codecpar);
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = threads;
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    ctx_ = ctx;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    keep_ = av_frame_alloc();
}

PlainVideo::~PlainVideo() {
    sws_freeContext(sws_);
    av_frame_free(&keep_);
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&ctx_);
    avformat_close_input(&fmt_);
}

uint64_t PlainVideo::convert(AVFrame* f) {
    if (!sws_) {
        sws_ = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                              AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        int const cs = f->colorspace == AVCOL_SPC_UNSPECIFIED ? (f->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG)
                                                               : f->colorspace;
        int const* k = sws_getCoefficients(cs);
        sws_setColorspaceDetails(sws_, k, f->color_range == AVCOL_RANGE_JPEG, k, 1, 0, 1 << 16, 1 << 16);
        rgba_.resize(size_t(f->width) * f->height * 4);
    }
    uint8_t* dst[4] = {rgba_.data(), nullptr, nullptr, nullptr};
    int stride[4] = {f->width * 4, 0, 0, 0};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, stride);
    return checksum(rgba_.data(), rgba_.size());
}

std::vector<uint64_t> PlainVideo::decodeAll() {
    std::vector<uint64_t> sums;
    av_seek_frame(fmt_, index_, INT64_MIN / 2, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(ctx_);
    auto drain = [&] {
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            sums.push_back(convert(frame_));
            av_frame_unref(frame_);
        }
    };
    decodeStream(fmt_, index_, ctx_, pkt_, drain);
    avcodec_flush_buffers(ctx_);
    return sums;
}

uint64_t PlainVideo::frameAt(double seconds) {
    AVStream* st = fmt_->streams[index_];
    int64_t const target = int64_t(seconds / av_q2d(st->time_base));
    av_seek_frame(fmt_, index_, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(ctx_);
    av_frame_unref(keep_);
    bool done = false, have = false;
    auto drain = [&] {
        while (!done && avcodec_receive_frame(ctx_, frame_) == 0) {
            if (frame_->best_effort_timestamp <= target) {
                av_frame_unref(keep_);
                av_frame_move_ref(keep_, frame_);
                have = true;
            } else {
                av_frame_unref(frame_);
                done = true;
            }
        }
    };
    while (!done && av_read_frame(fmt_, pkt_) >= 0) {
        if (pkt_->stream_index == index_) {
            avcodec_send_packet(ctx_, pkt_);
            drain();
        }
        av_packet_unref(pkt_);
    }
    if (!done) {
        avcodec_send_packet(ctx_, nullptr);
        drain();
    }
    return have ? convert(keep_) : 0;
}

int64_t plainAudio(std::string const& path, int rate, int channels, int chunkSamples) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(fmt, nullptr);
    int const index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodec const* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    SwrContext* swr = nullptr;
    AVChannelLayout out;
    av_channel_layout_default(&out, channels);
    swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, rate, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, 0, nullptr);
    swr_init(swr);
    AVAudioFifo* fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, channels, rate);
    std::vector<uint8_t> conv, chunk(size_t(chunkSamples) * channels * 2);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t pieces = 0;
    auto take = [&](bool all) {
        while (av_audio_fifo_size(fifo) >= chunkSamples || (all && av_audio_fifo_size(fifo) > 0)) {
            void* dst[1] = {chunk.data()};
            av_audio_fifo_read(fifo, dst, chunkSamples);
            ++pieces;
        }
    };
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            int const n = swr_get_out_samples(swr, frame->nb_samples);
            conv.resize(size_t(n) * channels * 2);
            uint8_t* dst[1] = {conv.data()};
            int const got = swr_convert(swr, dst, n, const_cast<uint8_t const**>(frame->extended_data), frame->nb_samples);
            void* in[1] = {conv.data()};
            av_audio_fifo_write(fifo, in, got);
            av_frame_unref(frame);
            take(false);
        }
    };
    decodeStream(fmt, index, ctx, pkt, drain);
    take(true);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    av_audio_fifo_free(fifo);
    swr_free(&swr);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return pieces;
}

}  // namespace fsbench
