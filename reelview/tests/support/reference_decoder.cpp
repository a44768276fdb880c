/*
 * Decodes a whole video stream to RGBA images with plain FFmpeg calls, and separately reports a
 * file's basic properties. Both paths open the file through openFormat and hold every FFmpeg
 * object in a unique_ptr, so an early return frees what was already made. A failure shows as an
 * empty result or as ok being false, not as an exception.
 */
#include "reference_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace rvtest {

namespace {
// The FFmpeg free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, so the unique_ptr is not affected.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

FormatPtr openFormat(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0) return nullptr;
    // Ownership starts only after a successful open, because avformat_open_input frees the context
    // itself on failure. From here on a failed probe closes the file.
    FormatPtr fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return nullptr;
    return fmt;
}
}  // namespace

// Starts must be ascending. With starts 0, 33.37 and 66.73, a time of 40 gives 1. The small margin
// absorbs rounding when ms equals a start. A time before the first start gives 0, and so does an
// empty list, so check that there are images first.
int ReferenceFrames::indexAt(double ms) const {
    int index = 0;
    for (size_t i = 0; i < startMs.size(); ++i)
        if (startMs[i] <= ms + 1e-6) index = int(i);
    return index;
}

ReferenceFrames decodeAll(const QString& path) {
    ReferenceFrames out;
    FormatPtr fmt = openFormat(path);
    if (!fmt) return out;
    const int si = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (si < 0) return out;
    AVStream* st = fmt->streams[si];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) return out;
    // Streams need not begin at zero; subtracting the start makes the times relative to the first
    // one.
    const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;

    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    // One packet may yield no picture or several, so this receives until the decoder wants more
    // input or has ended.
    auto drain = [&]() {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            QImage img(frame->width, frame->height, QImage::Format_RGBA8888);
            SwsContext* sws = sws_getContext(
                frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* dst[1] = {img.bits()};
            // QImage may pad its rows, so the stride comes from the image and not from width * 4.
            int dstLine[1] = {int(img.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstLine);
            sws_freeContext(sws);
            const int64_t ts = frame->best_effort_timestamp;
            // Ticks become milliseconds through the time base: 3003 ticks of 1/90000 s are 33.37
            // ms.
            out.startMs.push_back(double(ts - start) * av_q2d(st->time_base) * 1000.0);
            out.images.push_back(img);
        }
    };
    while (av_read_frame(fmt.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == si && avcodec_send_packet(dec.get(), pkt.get()) == 0) drain();
        // Needed for packets of other streams too, since each read leaves the packet holding a
        // reference.
        av_packet_unref(pkt.get());
    }
    // A null packet starts draining. Without it the pictures the decoder still holds back for
    // reordering would be missing at the end.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    return out;
}

ProbedInfo probeWithLibav(const QString& path) {
    ProbedInfo info;
    FormatPtr fmt = openFormat(path);
    if (!fmt) return info;
    info.ok = true;
    info.durationUs = fmt->duration;
    bool firstVideo = true;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++info.audioStreams;
        // Cover art is stored as a video stream, but it is not counted as one.
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        ++info.videoStreams;
        // Later video streams are counted, but size and frame rate come from the first.
        if (!firstVideo) continue;
        firstVideo = false;
        info.width = st->codecpar->width;
        info.height = st->codecpar->height;
        info.fpsNum = st->avg_frame_rate.num;
        info.fpsDen = st->avg_frame_rate.den;
    }
    return info;
}

}  // namespace rvtest
