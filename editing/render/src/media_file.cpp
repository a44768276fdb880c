/*
 * Opens one stream of a media file and hands out its decoded frames. open() must succeed before
 * anything is read: it selects the stream, sets up the decoder and notes the file's size. next()
 * asks the decoder for a frame first and feeds it packets only when it wants more; at the end of
 * the file it switches to draining, which lasts until a seek. On a failed read the file is
 * compared with the noted size, so that a file cut short meanwhile is told apart from a damaged
 * one.
 */
#include "media_file.h"

#include <sys/stat.h>

extern "C" {
#include <libavutil/error.h>
}

namespace orxr {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string MediaFile::fail(const std::string& what) const { return path_ + ": " + what; }

std::optional<std::string> MediaFile::changeSinceOpen() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return std::string("vanished during the export");
    // Only shrinking counts as a change; a file that has grown is not reported.
    if (st.st_size < size_) {
        return "was cut short during the export (" + std::to_string(st.st_size) + " of " +
               std::to_string(size_) + " bytes left)";
    }
    return std::nullopt;
}

Status MediaFile::readFailure(const std::string& what) const {
    return Status::failure(fail(changeSinceOpen().value_or(what)));
}

Status MediaFile::open(const std::string& path, AVMediaType type, int threads) {
    path_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Status::failure(fail("the file does not exist"));
    if (!S_ISREG(st.st_mode)) return Status::failure(fail("not a regular file"));
    size_ = st.st_size;
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) return Status::failure(fail("cannot be opened (" + avError(rc) + ")"));
    // Ownership is taken only after success: when opening fails, FFmpeg frees the context itself
    // and there is nothing to release.
    fmt_.reset(raw);
    rc = avformat_find_stream_info(fmt_.get(), nullptr);
    if (rc < 0) return Status::failure(fail("damaged (" + avError(rc) + ")"));
    const AVCodec* decoder = nullptr;
    index_ = av_find_best_stream(fmt_.get(), type, -1, -1, &decoder, 0);
    if (index_ < 0 || !decoder) {
        return Status::failure(fail(type == AVMEDIA_TYPE_VIDEO ? "has no picture we can decode"
                                                               : "has no sound we can decode"));
    }
    // The demuxer can then drop the packets of the other streams instead of handing them to
    // next().
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        if (static_cast<int>(i) != index_) fmt_->streams[i]->discard = AVDISCARD_ALL;
    }
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_) return Status::failure(fail("out of memory"));
    // The stream's parameters have to be in the context before avcodec_open2, which sets the
    // decoder up from them.
    avcodec_parameters_to_context(codec_.get(), stream()->codecpar);
    codec_->thread_count = threads;
    codec_->pkt_timebase = stream()->time_base;
    rc = avcodec_open2(codec_.get(), decoder, nullptr);
    if (rc < 0) return Status::failure(fail("its decoder does not open (" + avError(rc) + ")"));
    if (fmt_->start_time != AV_NOPTS_VALUE) {
        // The container counts in microseconds: a start of 500000 in a stream with time base
        // 1/90000 becomes 45000. Without a start time origin_ is left as it is, 0 on a first open.
        origin_ = av_rescale_q(fmt_->start_time, AV_TIME_BASE_Q, stream()->time_base);
    }
    return Status::success();
}

Status MediaFile::seek(int64_t pts) {
    int rc = av_seek_frame(fmt_.get(), index_, pts, AVSEEK_FLAG_BACKWARD);
    // The second try also accepts a frame that is not a key frame, for files where no key frame
    // can be found.
    if (rc < 0) rc = av_seek_frame(fmt_.get(), index_, pts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (rc < 0) return Status::failure(fail("cannot seek (" + avError(rc) + ")"));
    // Frames still held from the old position would otherwise come out first, and a decoder that
    // has been drained takes no packets until it is flushed.
    avcodec_flush_buffers(codec_.get());
    draining_ = false;
    return Status::success();
}

Status MediaFile::next(AVFrame* frame, bool* got) {
    *got = false;
    for (;;) {
        // One packet can yield several frames, or none yet, so the decoder is emptied before
        // another packet is read.
        int rc = avcodec_receive_frame(codec_.get(), frame);
        if (rc == 0) {
            *got = true;
            return Status::success();
        }
        if (rc == AVERROR_EOF) return Status::success();
        if (rc != AVERROR(EAGAIN)) return readFailure("damaged (" + avError(rc) + ")");
        if (draining_) return Status::success();
        rc = av_read_frame(fmt_.get(), packet_.get());
        if (rc == AVERROR_EOF) {
            // A file that shrank ends early: that is its fault, not the project's.
            if (auto change = changeSinceOpen()) return Status::failure(fail(*change));
            draining_ = true;
            // The null packet tells the decoder that no more input comes, so that it gives up the
            // frames it still holds back for reordering.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (rc < 0) return readFailure("cannot be read (" + avError(rc) + ")");
        if (packet_->stream_index == index_) {
            rc = avcodec_send_packet(codec_.get(), packet_.get());
            // A damaged packet is skipped, as the decoder would conceal it; a file
            // that is nothing but damage is an error.
            if (rc == AVERROR_INVALIDDATA && ++badPackets_ < 100) rc = 0;
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                av_packet_unref(packet_.get());
                return readFailure("damaged (" + avError(rc) + ")");
            }
        }
        // The same packet is used for every read, so its data is released each time, also when it
        // belongs to another stream.
        av_packet_unref(packet_.get());
    }
}

}  // namespace orxr
