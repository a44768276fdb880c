// The proxy maker's work: decode every picture of the source, scale it to the
// proxy's size and hand it to the encoder library at its own time.

#include <sys/stat.h>

#include <cstdio>

#include "av_ptr.h"
#include "encode/movie_writer.h"
#include "picture_scaler.h"
#include "proxy/proxy_maker.h"
#include "proxy/proxy_record.h"
#include "proxy_size.h"
#include "source_stat.h"

namespace orxa::proxy {

namespace {

Status unreadable(std::string const& source, std::string const& why) {
    return Status::failure(StatusCode::SourceUnreadable, source + ": " + why);
}

// A cancel reported by the writer stays a cancel, so the caller can tell it from a failure; every
// other code becomes WriteFailed with the writer's own message.
Status fromWriter(encode::Status const& s) {
    if (s.code == encode::StatusCode::Cancelled)
        return Status::failure(StatusCode::Cancelled, "the proxy was cancelled");
    return Status::failure(StatusCode::WriteFailed, s.message);
}

// The stream belongs to the format context and is valid only as long as that is. The decoder is
// declared after the format, so it is destroyed first.
struct Source {
    ff::FormatPtr format;
    ff::CodecPtr decoder;
    AVStream* stream = nullptr;
};

Status openSource(std::string const& path, Source* source) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return unreadable(path, "the movie does not open");
    // Ownership is taken only after a successful open: avformat_open_input frees the context
    // itself when it fails.
    source->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return unreadable(path, "the movie cannot be read");
    AVCodec const* codec = nullptr;
    int const index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return unreadable(path, "the movie has no pictures to decode");
    // The demuxer drops the other streams' packets, so sound and the like cost little. decodeAll()
    // still compares the stream index of each packet it gets.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (int(i) != index) raw->streams[i]->discard = AVDISCARD_ALL;
    source->stream = raw->streams[index];
    source->decoder.reset(avcodec_alloc_context3(codec));
    if (!source->decoder ||
        avcodec_parameters_to_context(source->decoder.get(), source->stream->codecpar) < 0)
        return unreadable(path, "out of memory");
    source->decoder->pkt_timebase = source->stream->time_base;
    // Zero lets the decoder library pick the number of threads.
    source->decoder->thread_count = 0;
    if (avcodec_open2(source->decoder.get(), codec, nullptr) < 0)
        return unreadable(path, std::string("the ") + codec->name + " decoder does not open");
    return {};
}

// The frame count the container states, else one from the duration and rate.
int64_t expectedFrames(AVFormatContext const* format, AVStream const* stream) {
    if (stream->nb_frames > 0) return stream->nb_frames;
    AVRational const rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return 0;
    // The stream's duration counts ticks of its time base, the container's counts AV_TIME_BASE
    // units. An unknown duration is negative or zero and falls through to the next choice, at last
    // to 0 frames.
    double const seconds = stream->duration > 0   ? stream->duration * av_q2d(stream->time_base)
                           : format->duration > 0 ? format->duration / double(AV_TIME_BASE)
                                                  : 0.0;
    // The half rounds to the nearest frame: 10 seconds at 30000/1001 is 299.7 frames, which gives
    // 300.
    return int64_t(seconds * av_q2d(rate) + 0.5);
}

// Makes one proxy and is then done with: the counters and the record are never reset, so a second
// run() would go on from the first one's numbers. It keeps references to the spec and the cancel
// flag, and both must outlive it.
class Maker {
public:
    Maker(MakeSpec const& spec, std::atomic<bool> const& cancel, std::atomic<int64_t>* done)
        : spec_(spec), cancel_(cancel), done_(done) {}

    Status run(std::atomic<int64_t>* totalOut) {
        SourceStat stat;
        // The size and modification time are taken before any reading. If the source changes while
        // it is decoded, the record still holds the old values and ProxyCache::find() will not
        // accept the proxy for the changed file.
        if (!statSource(spec_.source, &stat)) return unreadable(spec_.source, "no such file");
        if (Status s = openSource(spec_.source, &source_); !s.ok()) return s;
        total_ = expectedFrames(source_.format.get(), source_.stream);
        // Published before the first picture, so another thread can show a total from the start.
        if (totalOut) totalOut->store(total_);
        if (Status s = openWriter(); !s.ok()) return s;
        if (Status s = decodeAll(); !s.ok()) return s;
        // This comes before finish(), so a source that broke off early is reported as damaged and
        // its proxy gets no record.
        if (Status s = checkComplete(); !s.ok()) return s;
        if (encode::Status s = writer_.finish(); !s.ok()) return fromWriter(s);
        record_.source = stat.absolutePath;
        record_.sourceSize = stat.size;
        record_.sourceMtimeNs = stat.mtimeNs;
        record_.timeBaseNum = source_.stream->time_base.num;
        record_.timeBaseDen = source_.stream->time_base.den;
        record_.frames = frames_;
        record_.width = size_.width;
        record_.height = size_.height;
        record_.preset = spec_.preset;
        // The record is written last because its presence is what makes a proxy usable. When it
        // cannot be written, the finished movie is removed, since nothing could ever accept it.
        if (!writeRecord(spec_.record, record_)) {
            std::remove(spec_.target.c_str());
            return Status::failure(StatusCode::WriteFailed,
                                   spec_.record + ": the proxy's record cannot be written");
        }
        report();
        return {};
    }

private:
    Status openWriter() {
        AVCodecParameters const* par = source_.stream->codecpar;
        // The stream's own pixel aspect wins over the codec parameters'; a numerator of 0 means
        // that it is not known.
        size_ =
            proxySize(par->width, par->height,
                      source_.stream->sample_aspect_ratio.num ? source_.stream->sample_aspect_ratio
                                                              : par->sample_aspect_ratio);
        // The Motion JPEG preset gets full-range pictures, the others limited range. The pixel
        // format and the colour range must change together, and format_ keeps the choice so that
        // take() scales to what the writer was opened with.
        bool const jpeg = spec_.preset == kMjpegPreset;
        encode::VideoSpec video;
        video.width = size_.width;
        video.height = size_.height;
        video.pixelFormat = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        // Picture numbers are the source's own times: one "frame" is one tick of its
        // time base, so each picture keeps its time exactly.
        video.frameRate = av_inv_q(source_.stream->time_base);
        video.colorRange = jpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        video.colorSpace = par->color_space;
        video.colorPrimaries = par->color_primaries;
        video.colorTransfer = par->color_trc;
        format_ = video.pixelFormat;
        encode::OutputSpec out;
        out.path = spec_.target;
        out.preset = spec_.preset;
        out.overwrite = true;
        out.video = video;
        if (encode::Status s = writer_.open(out); !s.ok()) return fromWriter(s);
        return {};
    }

    // Each turn feeds at most one packet and then takes out every picture the decoder has ready.
    // At the end of the file input goes false, and the inner loop returns once the decoder reports
    // that it is empty.
    Status decodeAll() {
        ff::PacketPtr packet = ff::makePacket();
        ff::FramePtr frame = ff::makeFrame();
        if (!packet || !frame) return unreadable(spec_.source, "out of memory");
        AVCodecContext* decoder = source_.decoder.get();
        for (bool input = true;;) {
            if (input) {
                int const rc = av_read_frame(source_.format.get(), packet.get());
                if (rc == AVERROR_EOF) {
                    input = false;
                    // An empty packet tells the decoder that no more input comes. Without it the
                    // pictures held back for reordering would be missing from the end of the
                    // proxy.
                    avcodec_send_packet(decoder, nullptr);
                } else if (rc < 0) {
                    // Only a true end of file ends the input. Any other read error fails the make,
                    // so a partly read movie does not pass as a whole one.
                    return unreadable(spec_.source, "the movie cannot be read after frame " +
                                                        std::to_string(frames_));
                } else if (packet->stream_index == source_.stream->index) {
                    // A packet marked corrupt is not decoded at all: it takes the same path as one
                    // the decoder refuses.
                    bool const corrupt = packet->flags & AV_PKT_FLAG_CORRUPT;
                    int const sent = corrupt ? -1 : avcodec_send_packet(decoder, packet.get());
                    // Released before the result is judged, so the failing return leaves nothing
                    // behind and the packet is empty for the next read.
                    av_packet_unref(packet.get());
                    if (sent < 0 && sent != AVERROR(EAGAIN))
                        return unreadable(
                            spec_.source,
                            "the pictures after frame " + std::to_string(frames_) + " are damaged");
                } else {
                    av_packet_unref(packet.get());
                }
            }
            for (;;) {
                int const rc = avcodec_receive_frame(decoder, frame.get());
                if (rc == AVERROR_EOF) return {};
                // The decoder wants more input. One packet may yield no picture or several, so
                // packets and pictures cannot be counted against each other.
                if (rc == AVERROR(EAGAIN)) break;
                if (rc < 0)
                    return unreadable(spec_.source,
                                      "picture " + std::to_string(frames_) + " does not decode");
                // The status is held until the frame is released, so that happens on failure too.
                Status s = take(frame.get());
                av_frame_unref(frame.get());
                if (!s.ok()) return s;
            }
        }
    }

    // The cancel flag is looked at once per decoded picture, so a cancel takes effect when the
    // next picture arrives.
    Status take(AVFrame const* frame) {
        if (cancel_.load()) {
            writer_.cancel();
            return Status::failure(StatusCode::Cancelled, "the proxy was cancelled");
        }
        int64_t const pts =
            frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        // Times must rise strictly: after a picture at 3003, another at 3003 or one at 2000 is
        // refused. The first picture is exempt from the comparison, because lastPts is still 0
        // then and a movie starting at time 0 would fail.
        if (pts == AV_NOPTS_VALUE || pts < 0 || (frames_ > 0 && pts <= record_.lastPts))
            return unreadable(spec_.source, "picture " + std::to_string(frames_) +
                                                " has no time of its own after the one before");
        // A new frame for each picture, so scaling the next one cannot overwrite pixels already
        // handed to the writer.
        ff::FramePtr scaled = ff::makeFrame();
        if (!scaled) return unreadable(spec_.source, "out of memory");
        scaled->format = format_;
        scaled->width = size_.width;
        scaled->height = size_.height;
        if (av_frame_get_buffer(scaled.get(), 0) < 0)
            return unreadable(spec_.source, "out of memory");
        if (!scaler_.scale(frame, scaled->data, scaled->linesize, size_.width, size_.height,
                           format_, SWS_BILINEAR))
            return unreadable(spec_.source,
                              "picture " + std::to_string(frames_) + " cannot be scaled");
        // The time itself is the picture number: in a time base of 1/90000, a picture at 3003 is
        // written as number 3003, and the numbers in between stay unused.
        if (encode::Status s = writer_.writeVideo(scaled.get(), pts); !s.ok()) return fromWriter(s);
        // The record and the count move on only after the writer took the picture, so they
        // describe what was written and not merely what was decoded.
        if (frames_ == 0) record_.firstPts = pts;
        record_.lastPts = pts;
        ++frames_;
        report();
        return {};
    }

    // A source that ends before the frames its container promises is damaged:
    // its proxy would lack pictures the movie shows.
    Status checkComplete() {
        if (frames_ == 0) return unreadable(spec_.source, "no picture decodes");
        // Only a count stated by the container is held against the source. An estimate from
        // expectedFrames() may be off by rounding, so 299 pictures where 300 were estimated is no
        // error.
        if (source_.stream->nb_frames > 0 && frames_ < source_.stream->nb_frames)
            return unreadable(spec_.source, "the movie ends after frame " +
                                                std::to_string(frames_) + " of " +
                                                std::to_string(source_.stream->nb_frames));
        return {};
    }

    // The total is raised to the count when the estimate was low or unknown: with a total of 0 and
    // 12 pictures done, the callback gets 12 of 12. It runs on the thread that makes the proxy.
    void report() {
        if (done_) done_->store(frames_);
        if (spec_.onProgress) spec_.onProgress(Progress{frames_, std::max(total_, frames_)});
    }

    MakeSpec const& spec_;
    std::atomic<bool> const& cancel_;
    std::atomic<int64_t>* done_;
    Source source_;
    encode::MovieWriter writer_;
    PictureScaler scaler_;
    PictureSize size_;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    ProxyRecord record_;
    // Pictures written so far; error messages also use it as the number of the picture that
    // failed.
    int64_t frames_ = 0;
    int64_t total_ = 0;
};

}  // namespace

Status makeProxy(MakeSpec const& spec, std::atomic<bool> const& cancel, std::atomic<int64_t>* done,
                 std::atomic<int64_t>* total) {
    // A make cancelled before it begins returns ahead of the removal below, so an earlier proxy
    // keeps its record and stays usable.
    if (cancel.load()) return Status::failure(StatusCode::Cancelled, "the proxy was cancelled");
    // The record of an earlier proxy at this name goes first: no record, no use.
    std::remove(spec.record.c_str());
    return Maker(spec, cancel, done).run(total);
}

}  // namespace orxa::proxy
