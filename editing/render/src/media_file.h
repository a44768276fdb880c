#pragma once
// One stream of a media file, opened for decoding: the demuxer, the stream's
// decoder and the packet loop both readers share. Every failure names the file.
#include <optional>
#include <string>

#include "av_ptr.h"
#include "render/status.h"

namespace orxr {

class MediaFile {
public:
    // The best stream of that type, decoded with `threads` threads (0: all cores).
    Status open(const std::string& path, AVMediaType type, int threads);

    const std::string& path() const { return path_; }
    AVStream* stream() const { return fmt_->streams[index_]; }
    AVCodecContext* codec() const { return codec_.get(); }
    // The container's start in the stream's time base: times count from it.
    int64_t origin() const { return origin_; }

    // Seeks to the key frame at or before `pts` (stream time base) and empties the decoder.
    Status seek(int64_t pts);
    // The next decoded frame into `frame`; false at the end of the stream.
    Status next(AVFrame* frame, bool* got);

    // "path: what" for messages.
    std::string fail(const std::string& what) const;
    // How the file changed since it was opened (vanished, cut short), if it did.
    std::optional<std::string> changeSinceOpen() const;
    // A failure while reading: the change since it was opened, or else `what`.
    Status readFailure(const std::string& what) const;

private:
    std::string path_;
    ff::FormatPtr fmt_;
    ff::CodecPtr codec_;
    ff::PacketPtr packet_ = ff::makePacket();
    int index_ = -1;
    int64_t origin_ = 0;
    int64_t size_ = 0;  // when opened
    bool draining_ = false;
    int badPackets_ = 0;
};

// FFmpeg's sentence for an error code.
std::string avError(int code);

}  // namespace orxr
