/*
 * Decodes through ffref in plain loops and reduces the work to checksums, step times or a count of
 * audio pieces. Each video frame reaches a callback, goes through the one converter the object
 * holds and ends as a checksum of the RGBA bytes, so no pixels are kept. A callback's return value
 * says whether decoding goes on. Audio shares nothing with this path: it is resampled to s16,
 * queued in a FIFO and drained in fixed pieces.
 */
#include "plain_ffmpeg.h"

#include <chrono>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace fsbench {

uint64_t PlainVideo::convert(AVFrame const& frame) {
    std::vector<uint8_t> const& rgba = rgba_.convert(frame);
    return ffref::checksum(rgba.data(), rgba.size());
}

std::vector<uint64_t> PlainVideo::decodeAll() {
    std::vector<uint64_t> sums;
    video_.decodeAll([&](AVFrame* frame, ff::Rational) {
        sums.push_back(convert(*frame));
        return true;
    });
    return sums;
}

uint64_t PlainVideo::frameAt(double seconds) {
    AVFrame const* frame = video_.frameAt(seconds);
    return frame ? convert(*frame) : 0;
}

std::vector<double> PlainVideo::stepForward(double seconds, int steps,
                                            std::vector<uint64_t>* sums) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    Clock::time_point last = Clock::now();
    video_.decodeFrom(seconds, [&](AVFrame* frame, ff::Rational start) {
        // These frames only restart the clock, which keeps the seek and the run-up out of the
        // first step. At 25 fps with `seconds` = 1.0, the frame at 1.00 resets `last` and the one
        // at 1.04 is the first timed.
        if (start.toDouble() <= seconds) {  // up to the frame shown at `seconds`
            last = Clock::now();
            return true;
        }
        sums->push_back(convert(*frame));
        Clock::time_point const now = Clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        return int(ms.size()) < steps;
    });
    return ms;
}

int64_t plainAudio(std::string const& path, int rate, int channels, int chunkSamples) {
    ffref::Stream audio(path, AVMEDIA_TYPE_AUDIO);
    if (!audio.ok()) return -1;
    AVCodecContext* ctx = audio.codec();
    SwrContext* rawSwr = nullptr;
    AVChannelLayout out;
    av_channel_layout_default(&out, channels);
    swr_alloc_set_opts2(&rawSwr, &out, AV_SAMPLE_FMT_S16, rate, &ctx->ch_layout, ctx->sample_fmt,
                        ctx->sample_rate, 0, nullptr);
    ff::SwrPtr swr(rawSwr);
    if (!swr || swr_init(swr.get()) < 0) return -1;
    ff::FifoPtr fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, channels, rate));
    if (!fifo) return -1;
    std::vector<uint8_t> conv, chunk(size_t(chunkSamples) * channels * 2);
    int64_t pieces = 0;
    // Drains whole pieces, and with `all` set also the short rest. With 2500 samples queued and
    // pieces of 1024, take(false) counts two and leaves 452; take(true) counts those as a third.
    auto take = [&](bool all) {
        while (av_audio_fifo_size(fifo.get()) >= chunkSamples ||
               (all && av_audio_fifo_size(fifo.get()) > 0)) {
            void* dst[1] = {chunk.data()};
            av_audio_fifo_read(fifo.get(), dst, chunkSamples);
            ++pieces;
        }
    };
    audio.decodeAll([&](AVFrame* frame, ff::Rational) {
        // An upper bound that includes samples the resampler still holds; `got` is the real count.
        int const n = swr_get_out_samples(swr.get(), frame->nb_samples);
        conv.resize(size_t(n) * channels * 2);
        uint8_t* dst[1] = {conv.data()};
        int const got =
            swr_convert(swr.get(), dst, n, const_cast<uint8_t const**>(frame->extended_data),
                        frame->nb_samples);
        void* in[1] = {conv.data()};
        if (got > 0) av_audio_fifo_write(fifo.get(), in, got);
        take(false);
        return true;
    });
    take(true);
    return pieces;
}

}  // namespace fsbench
