// A proxy is used only when the file shows what its maker recorded: it opens,
// has one video stream of the recorded size, the recorded number of frames, and
// the first and last times the record states. A partial or damaged file fails one
// of these.

#include "av_ptr.h"
#include "proxy/proxy_cache.h"
#include "proxy/proxy_record.h"

namespace orxa::proxy {

bool proxyMatchesRecord(std::string const& proxy, std::string const& recordPath) {
    std::optional<ProxyRecord> const record = readRecord(recordPath);
    if (!record) return false;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, proxy.c_str(), nullptr, nullptr) < 0) return false;
    ff::FormatPtr format(raw);
    if (format->nb_streams != 1) return false;
    AVStream* stream = format->streams[0];
    AVCodecParameters const* par = stream->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->width != record->width ||
        par->height != record->height || stream->nb_frames != record->frames)
        return false;
    // The container's index holds every frame's time: the first and the last
    // must be the recorded ones, in the source's time base.
    int const entries = avformat_index_get_entries_count(stream);
    if (entries != record->frames) return false;
    AVRational const base{record->timeBaseNum, record->timeBaseDen};
    auto time = [&](int i) {
        return av_rescale_q(avformat_index_get_entry(stream, i)->timestamp, stream->time_base,
                            base);
    };
    if (time(0) != record->firstPts || time(entries - 1) != record->lastPts) return false;
    // A file cut short keeps an index written first, but not the pictures it names.
    AVIndexEntry const* last = avformat_index_get_entry(stream, entries - 1);
    int64_t const fileSize = avio_size(format->pb);
    if (!last || fileSize <= 0 || last->pos + last->size > fileSize) return false;
    // And the first picture's packet can be read.
    ff::PacketPtr packet = ff::makePacket();
    return packet && av_read_frame(format.get(), packet.get()) >= 0 && packet->size > 0;
}

}  // namespace orxa::proxy
