// encode_bench SOURCE OUTPUT [PRESET]: decodes SOURCE (its first picture and
// sound streams, in file order) and writes them with the encoder library,
// as an export of one unchanged clip does. run.sh times it beside the ffmpeg
// command line with the same settings.

#include <cstdio>
#include <string>

#include "av_ptr.h"
#include "encode/movie_writer.h"

using namespace orxa::encode;

namespace {

// One stream of the source with its decoder. A negative index means that no such stream was found.
struct Input {
    int index = -1;
    ff::CodecPtr codec;
};

// Finds the best stream of the type and opens its decoder. The index stays set when a later step
// fails, so a caller must go by the return value and not by the index.
bool openDecoder(AVFormatContext* fmt, AVMediaType type, Input* in) {
    in->index = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    if (in->index < 0) return false;
    AVStream* st = fmt->streams[in->index];
    AVCodec const* codec = avcodec_find_decoder(st->codecpar->codec_id);
    // With no decoder for this codec the pointer stays empty, and the test below turns that into a
    // failure.
    in->codec.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!in->codec || avcodec_parameters_to_context(in->codec.get(), st->codecpar) < 0)
        return false;
    // The decoder needs the unit of the packets' timestamps to work out frame times and trimmed
    // samples.
    in->codec->pkt_timebase = st->time_base;
    in->codec->thread_count = 0;
    return avcodec_open2(in->codec.get(), codec, nullptr) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT [PRESET]\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, argv[1], nullptr, nullptr) < 0) return 1;
    ff::FormatPtr fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return 1;
    Input video, audio;
    if (!openDecoder(fmt.get(), AVMEDIA_TYPE_VIDEO, &video)) return 1;
    // Sound is optional: without a usable audio stream the picture is written alone, whereas a
    // missing picture ends the run above.
    bool const sound = openDecoder(fmt.get(), AVMEDIA_TYPE_AUDIO, &audio);

    AVStream* vs = fmt->streams[video.index];
    OutputSpec spec;
    spec.path = argv[2];
    spec.preset = argc > 3 ? argv[3] : "h264-fast";
    spec.overwrite = true;
    VideoSpec v;
    v.width = video.codec->width;
    v.height = video.codec->height;
    v.pixelFormat = video.codec->pix_fmt;
    v.frameRate = vs->avg_frame_rate;
    v.colorSpace = video.codec->colorspace;
    v.colorRange = video.codec->color_range;
    spec.video = v;
    if (sound)
        spec.audio = AudioSpec{audio.codec->sample_rate, audio.codec->ch_layout.nb_channels,
                               audio.codec->sample_fmt};

    MovieWriter writer;
    Status s = writer.open(spec);
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    // Positions in the output, counted in frames for the picture and in samples for the sound.
    // Audio frames of 1024 samples are thus written at 0, 1024 and 2048, whatever timestamps the
    // source carried.
    int64_t pictures = 0, samples = 0;
    // One send/receive loop for both decoders; the frames go to the writer as they come.
    auto drain = [&](Input& in) {
        while (s.ok() && avcodec_receive_frame(in.codec.get(), frame.get()) == 0) {
            if (&in == &video)
                s = writer.writeVideo(frame.get(), pictures++);
            else {
                s = writer.writeAudio(frame.get(), samples);
                // This has to come before the unref below, which resets nb_samples to zero.
                samples += frame->nb_samples;
            }
            av_frame_unref(frame.get());
        }
    };
    while (s.ok() && av_read_frame(fmt.get(), packet.get()) >= 0) {
        // Packets of other streams give null and are dropped. The test of sound matters because
        // audio.index can be valid although its decoder failed to open.
        Input* in = packet->stream_index == video.index            ? &video
                    : sound && packet->stream_index == audio.index ? &audio
                                                                   : nullptr;
        if (in && avcodec_send_packet(in->codec.get(), packet.get()) >= 0) drain(*in);
        av_packet_unref(packet.get());
    }
    // Once the file is read, a null packet to each open decoder brings out the frames it still
    // holds, the picture's first. After that the decoder takes no more packets.
    for (Input* in : {&video, sound ? &audio : nullptr}) {
        if (!in || !s.ok()) continue;
        avcodec_send_packet(in->codec.get(), nullptr);
        drain(*in);
    }
    // The output is finished only if the whole loop succeeded; otherwise the first error is kept
    // and reported.
    if (s.ok()) s = writer.finish();
    if (!s.ok()) {
        std::fprintf(stderr, "%s: %s\n", statusName(s.code), s.message.c_str());
        return 1;
    }
    return 0;
}
