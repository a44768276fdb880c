/*
 * Decodes the video stream of a movie and hands out its pictures as tightly packed RGB. The
 * constructor sets stream_ last, so a failure it returns on leaves opened() false and next()
 * without pictures. next() asks the decoder for a frame first and feeds it a packet only when it
 * wants more input.
 */
#include "frame_reader.h"

#include <cstdlib>

namespace orxa::proxy::test {

FrameReader::FrameReader(std::string const& path, int width, int height)
    : width_(width), height_(height) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return;
    format_.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return;
    AVCodec const* codec = nullptr;
    int const index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) return;
    decoder_.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder_.get(), raw->streams[index]->codecpar);
    decoder_->pkt_timebase = raw->streams[index]->time_base;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) return;
    stream_ = raw->streams[index];
}

bool FrameReader::next(Picture* picture) {
    if (!stream_) return false;
    for (;;) {
        int const rc = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (rc == 0) break;
        if (rc != AVERROR(EAGAIN) || draining_) return false;
        if (av_read_frame(format_.get(), packet_.get()) < 0) {
            // The null packet makes the decoder release the frames it still holds. draining_ keeps
            // the file from being read again, so the loop ends once those are out.
            draining_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_->index)
            avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
    }
    AVFrame* f = frame_.get();
    picture->pts = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    picture->key = f->key_frame;
    picture->rgb.assign(size_t(width_) * height_ * 3, 0);
    // Area averaging: a scaler other than the maker's, so the comparison is fair.
    uint8_t* planes[1] = {picture->rgb.data()};
    int strides[1] = {width_ * 3};
    // Area averaging: a scaler other than the maker's, so the comparison is fair.
    scaler_.scale(f, planes, strides, width_, height_, AV_PIX_FMT_RGB24, SWS_AREA);
    av_frame_unref(f);
    return true;
}

double meanDifference(std::vector<uint8_t> const& a, std::vector<uint8_t> const& b) {
    // 255 is the largest possible difference, so pictures that cannot be compared fail a limit.
    // Otherwise {10, 20} against {13, 19} gives (3 + 1) / 2 = 2.
    if (a.size() != b.size() || a.empty()) return 255;
    uint64_t sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return double(sum) / a.size();
}

}  // namespace orxa::proxy::test
