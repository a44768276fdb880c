/*
 * Takes the picture size from the stream's parameters, then walks the video stream's packets,
 * tracking the first time, the latest time and the last keyframe. The longest distance between
 * keyframes is combined with the size at the end, and any one limit exceeded is enough to ask for
 * a proxy.
 */
#include <algorithm>

#include "av_ptr.h"
#include "proxy/proxy_need.h"

namespace orxa::proxy {

namespace {

// Enough of the movie to see several groups of pictures of any usual length.
constexpr double kLookSeconds = 12.0;
// Ends the look when packets carry no times and the limit in seconds cannot be reached. Only
// packets of the chosen stream count.
constexpr int kLookPackets = 1000;

}  // namespace

Status checkProxyNeed(std::string const& source, ProxyNeed* need) {
    *need = ProxyNeed{};
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, source.c_str(), nullptr, nullptr) < 0)
        return Status::failure(StatusCode::SourceUnreadable, source + ": the movie does not open");
    ff::FormatPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return Status::failure(StatusCode::SourceUnreadable, source + ": the movie cannot be read");
    int const index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return Status::failure(StatusCode::SourceUnreadable,
                               source + ": the movie has no pictures");
    AVStream const* stream = format->streams[index];
    need->width = stream->codecpar->width;
    need->height = stream->codecpar->height;

    double const tb = av_q2d(stream->time_base);
    ff::PacketPtr packet = ff::makePacket();
    int64_t firstTime = AV_NOPTS_VALUE, lastKey = AV_NOPTS_VALUE, lastTime = AV_NOPTS_VALUE;
    for (int seen = 0; seen < kLookPackets && av_read_frame(format.get(), packet.get()) >= 0;) {
        if (packet->stream_index == index) {
            ++seen;
            int64_t const t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (t != AV_NOPTS_VALUE) {
                if (firstTime == AV_NOPTS_VALUE) firstTime = t;
                // Packets come in decoding order, so times may step back: 0, 3, 1, 2 must leave 3
                // as the latest.
                lastTime = std::max(lastTime == AV_NOPTS_VALUE ? t : lastTime, t);
                if (packet->flags & AV_PKT_FLAG_KEY) {
                    // In a time base of 1/90000, keyframes at 0 and 180000 lie 2.0 seconds apart,
                    // which is over the limit.
                    if (lastKey != AV_NOPTS_VALUE)
                        need->longestKeyframeGap =
                            std::max(need->longestKeyframeGap, (t - lastKey) * tb);
                    lastKey = t;
                }
            }
        }
        av_packet_unref(packet.get());
        if (firstTime != AV_NOPTS_VALUE && (lastTime - firstTime) * tb > kLookSeconds) break;
    }
    // The pictures after the last keyframe seen are a group at least that long.
    if (lastKey != AV_NOPTS_VALUE && lastTime != AV_NOPTS_VALUE)
        need->longestKeyframeGap = std::max(need->longestKeyframeGap, (lastTime - lastKey) * tb);
    else if (firstTime != AV_NOPTS_VALUE)
        need->longestKeyframeGap = (lastTime - firstTime) * tb;
    // The limits themselves still pass: 1920x1080 with a gap of 1.1 seconds needs no proxy. An
    // upright 1080x1920 movie does, because its height is over 1080.
    need->needed = need->width > kMaxWidth || need->height > kMaxHeight ||
                   need->longestKeyframeGap > kMaxKeyframeGap;
    return {};
}

}  // namespace orxa::proxy
