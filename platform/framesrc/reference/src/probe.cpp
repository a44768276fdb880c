/*
 * Opens a file with libavformat alone and fills a Probe: streams are counted by type, and size and
 * frame rate come from the first video stream that is not a cover picture.
 */
#include "ffref/probe.h"

#include "av_ptr.h"

namespace ffref {

Probe probe(std::string const& path) {
    Probe info;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return info;
    ff::FormatPtr fmt(raw);
    // fmt already owns the context, so this early return closes the file and ok stays false.
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return info;
    info.ok = true;
    info.durationUs = fmt->duration;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream const* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++info.audioStreams;
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (info.videoStreams++ > 0) continue;
        info.width = st->codecpar->width;
        info.height = st->codecpar->height;
        info.fpsNum = st->avg_frame_rate.num;
        info.fpsDen = st->avg_frame_rate.den;
    }
    return info;
}

}  // namespace ffref
