#include "subtitle_stream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

#include "muxer.h"

namespace orxa::encode {

namespace {

bool endsWith(std::string const& s, char const* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// FFmpeg's text subtitle encoders read each cue as an ASS dialogue line and
// need the script's header for its styles: the smallest one with a default
// style. The players' own style applies on screen.
constexpr char kAssHeader[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0"
    "\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
    "Effect, Text\r\n";

// The cue as the dialogue FFmpeg's encoders take: its lines joined by \N.
// Those encoders read the text as ASS: "\n" and "\N" as line breaks and "{\"
// as the start of an override block, whose tags they turn into markup of their
// own or drop (and a block left open fails the cue). Everything else, "\h"
// included, they copy as it stands. An empty block "{\}" between such a '\'
// and what follows it parts the pair, so a cue comes out as it was typed.
std::string dialogueOf(std::string const& text) {
    std::string line = "0,0,Default,,0,0,0,,";
    auto append = [&line](char const* piece) {
        const char last = line.back();
        const bool readAsBreak = last == '\\' && (piece[0] == 'n' || piece[0] == 'N');
        const bool readAsBlock = last == '{' && piece[0] == '\\';
        if (readAsBreak || readAsBlock) line += "{\\}";
        line += piece;
    };
    for (char c : text) {
        const char literal[2] = {c, '\0'};
        if (c == '\n')
            append("\\N");
        else if (c != '\r')
            append(literal);
    }
    return line;
}

}  // namespace

Status subtitleCodecFor(std::string const& path, AVCodecID* codec) {
    if (endsWith(path, ".mp4")) {
        *codec = AV_CODEC_ID_MOV_TEXT;
    } else if (endsWith(path, ".mkv")) {
        *codec = AV_CODEC_ID_SUBRIP;
    } else {
        return Status::failure(StatusCode::BadInput,
                               path + ": a subtitle stream goes into .mp4 or .mkv files only");
    }
    return {};
}

Status SubtitleStream::open(Muxer& muxer, std::string const& path,
                            std::vector<SubtitleEvent> events, bool globalHeader) {
    AVCodecID id = AV_CODEC_ID_NONE;
    if (Status s = subtitleCodecFor(path, &id); !s.ok()) return s;
    AVCodec const* encoder = avcodec_find_encoder(id);
    codec_.reset(encoder ? avcodec_alloc_context3(encoder) : nullptr);
    if (!codec_) {
        return Status::failure(StatusCode::EncodeFailed,
                               std::string("no ") + avcodec_get_name(id) + " encoder");
    }
    codec_->time_base = AVRational{1, 1000};
    codec_->subtitle_header_size = static_cast<int>(sizeof kAssHeader - 1);
    codec_->subtitle_header = static_cast<uint8_t*>(av_malloc(sizeof kAssHeader));
    if (!codec_->subtitle_header) return Status::failure(StatusCode::EncodeFailed, "out of memory");
    std::memcpy(codec_->subtitle_header, kAssHeader, sizeof kAssHeader);
    if (globalHeader) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec_.get(), encoder, nullptr) < 0) {
        return Status::failure(StatusCode::EncodeFailed,
                               std::string("the ") + encoder->name + " encoder did not open");
    }
    stream_ = muxer.addStream(codec_.get());
    if (!stream_)
        return Status::failure(StatusCode::EncodeFailed, "could not add a stream to the file");
    muxer_ = &muxer;
    events_ = std::move(events);
    std::stable_sort(events_.begin(), events_.end(),
                     [](auto const& a, auto const& b) { return a.startMs < b.startMs; });
    return {};
}

Status SubtitleStream::writeUntil(int64_t ms) {
    for (; next_ < events_.size() && events_[next_].startMs < ms; ++next_) {
        if (Status s = write(events_[next_]); !s.ok()) return s;
    }
    return {};
}

Status SubtitleStream::write(SubtitleEvent const& event) {
    if (event.endMs <= event.startMs || event.startMs < 0) return {};
    std::string dialogue = dialogueOf(event.text);
    AVSubtitleRect rect{};
    rect.type = SUBTITLE_ASS;
    rect.ass = dialogue.data();
    AVSubtitleRect* rects[1] = {&rect};
    AVSubtitle subtitle{};
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.pts = av_rescale_q(event.startMs, AVRational{1, 1000}, AV_TIME_BASE_Q);
    subtitle.end_display_time = static_cast<uint32_t>(event.endMs - event.startMs);
    buffer_.resize(std::max<size_t>(1024, 4 * dialogue.size() + 64));
    const int size = avcodec_encode_subtitle(codec_.get(), buffer_.data(),
                                             static_cast<int>(buffer_.size()), &subtitle);
    if (size < 0)
        return Status::failure(StatusCode::EncodeFailed, "a subtitle could not be encoded");
    ff::PacketPtr packet = ff::makePacket();
    if (!packet || av_new_packet(packet.get(), size) < 0)
        return Status::failure(StatusCode::EncodeFailed, "out of memory");
    std::memcpy(packet->data, buffer_.data(), static_cast<size_t>(size));
    packet->pts = packet->dts = event.startMs;
    packet->duration = event.endMs - event.startMs;
    packet->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(packet.get(), codec_->time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    return muxer_->write(packet.get());
}

}  // namespace orxa::encode
