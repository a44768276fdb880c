#include "demux.h"

#include <sys/stat.h>

#include <cmath>
#include <string>

extern "C" {
#include <libavutil/display.h>
}

namespace ff {

namespace {

int interruptCallback(void* opaque) {
    auto* flag = static_cast<std::atomic<bool>*>(opaque);
    return flag && flag->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

FormatPtr openInput(char const* path, std::atomic<bool>* abort) {
    if (!path || !*path) return nullptr;
    // Only regular files: a FIFO or device would block or never end.
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
    if (abort && abort->load()) return nullptr;

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return nullptr;
    raw->interrupt_callback.callback = interruptCallback;
    raw->interrupt_callback.opaque = abort;
    AVDictionary* opts = nullptr;
    // The path names a local file, whatever it looks like ("concat:", "http:", "pipe:").
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    std::string url = std::string("file:") + path;
    int rc = avformat_open_input(&raw, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) return nullptr;  // avformat_open_input frees raw on failure
    FormatPtr fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return nullptr;
    if (abort && abort->load()) return nullptr;
    // The caller's flag may not outlive this call.
    fmt->interrupt_callback.opaque = nullptr;
    return fmt;
}

int64_t movieStart(AVFormatContext const* fmt) {
    return fmt && fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
}

int streamRotation(AVStream const* st) {
    size_t size = 0;
    auto const* matrix = reinterpret_cast<int32_t const*>(
        av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    double theta = -av_display_rotation_get(matrix);
    if (std::isnan(theta)) return 0;
    theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
    int quarter = int(std::lround(theta / 90.0)) % 4;
    return quarter * 90;
}

bool isMovieVideo(AVStream const* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace ff
