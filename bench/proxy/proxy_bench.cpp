// Proxy benchmark: bash run.sh <build> runs it on a generated 1080p GOP-250 clip.
//
//   proxy_bench CLIP OUTDIR
//
// Makes the clip's proxy with each preset (proxy-mjpeg, proxy-h264) at normal
// priority and prints the speed as a multiple of real time, then decodes each
// proxy on one thread and prints the decode time per frame of both, and the
// ratio; the default preset should be the faster one. The cores the process
// may run on are printed beside the figures.

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "av_ptr.h"
#include "proxy/proxy_maker.h"
#include "proxy/proxy_record.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Decodes every picture of the file on one thread; the seconds per frame.
double decodeSecondsPerFrame(std::string const& path, int64_t* framesOut) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
    // Takes ownership only after the open succeeded, since avformat_open_input frees the context
    // itself on failure. From here each return closes the file.
    ff::FormatPtr format(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return -1;
    AVCodec const* codec = nullptr;
    int const index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) return -1;
    ff::CodecPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), raw->streams[index]->codecpar);
    // Must be set before avcodec_open2, which sets up the decoder's threading.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return -1;
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    int64_t frames = 0;
    // The clock starts after opening and probing, so the figure covers reading packets and
    // decoding them, but no setup.
    auto const start = Clock::now();
    bool draining = false;
    while (true) {
        // Asks for a frame before feeding a packet, so the decoder is emptied first and the packet
        // sent next finds room. One packet may yield no frame or several.
        int const rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc == 0) {
            ++frames;
            av_frame_unref(frame.get());
            continue;
        }
        // EAGAIN means that the decoder wants input. Any other code ends the loop, including the
        // end-of-file code that follows once the delayed frames are out.
        if (rc != AVERROR(EAGAIN) || draining) break;
        if (av_read_frame(raw, packet.get()) < 0) {
            draining = true;
            // A null packet starts the flush: the decoder then gives up the frames it still holds,
            // which would otherwise be missing from the count.
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
        // Packets of other streams are dropped here too; each read needs its own unref.
        av_packet_unref(packet.get());
    }
    *framesOut = frames;
    return frames ? seconds(Clock::now() - start) / frames : -1;
}

// Container duration in seconds, converted from AV_TIME_BASE units: 10500000 becomes 10.5. Returns
// 0 when the file does not open or the duration is unknown, which makes the speed 0 and the
// default preset a MISS.
double clipSeconds(std::string const& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return 0;
    ff::FormatPtr format(raw);
    avformat_find_stream_info(raw, nullptr);
    return raw->duration > 0 ? raw->duration / double(AV_TIME_BASE) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: proxy_bench CLIP OUTDIR\n");
        return 2;
    }
    std::string const clip = argv[1], dir = argv[2];
    cpu_set_t cpus;
    // Stays 0 if the affinity mask cannot be read.
    int cores = 0;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) cores = CPU_COUNT(&cpus);
    double const length = clipSeconds(clip);
    std::printf("source %s: %.1f s; %d cores\n", clip.c_str(), length, cores);

    struct Result {
        char const* preset;
        double makeSeconds = 0;
        double decodePerFrame = 0;
        int64_t frames = 0;
        long long bytes = 0;
    } results[] = {{orxa::proxy::kMjpegPreset}, {orxa::proxy::kH264IntraPreset}};
    int status = 0;
    for (Result& r : results) {
        orxa::proxy::MakeSpec spec;
        spec.source = clip;
        spec.target = dir + "/" + r.preset + ".mp4";
        spec.record = dir + "/" + r.preset + ".txt";
        spec.preset = r.preset;
        spec.background = false;
        // Never set here, so each proxy runs to its end or fails.
        std::atomic<bool> cancel{false};
        auto const start = Clock::now();
        orxa::proxy::Status const s = orxa::proxy::makeProxy(spec, cancel);
        r.makeSeconds = seconds(Clock::now() - start);
        if (!s.ok()) {
            std::printf("%s: %s\n", r.preset, s.message.c_str());
            // One failed proxy ends the run, as the comparison below needs both.
            return 1;
        }
        r.decodePerFrame = decodeSecondsPerFrame(spec.target, &r.frames);
        // The size comes from the offset at the file's end; it stays 0 if the file cannot be
        // opened.
        if (FILE* f = std::fopen(spec.target.c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            r.bytes = std::ftell(f);
            std::fclose(f);
        }
        double const speed = length / r.makeSeconds;
        // Only the default preset is held to the target; the other passes at any speed. A 60 s
        // clip made in 12 s runs at 5x and passes, in 20 s at 3x and turns the exit status to 1.
        // The std::string makes this a comparison of text, not of pointers.
        bool const made = r.preset != std::string(orxa::proxy::kDefaultProxyPreset) || speed >= 4;
        if (!made) status = 1;
        std::printf(
            "%-12s made in %6.2f s = %5.2fx real time%s | decode %.3f ms/frame on one thread "
            "(%lld frames) | %.1f MB\n",
            r.preset, r.makeSeconds, speed,
            r.preset == std::string(orxa::proxy::kDefaultProxyPreset)
                ? (made ? " (target >= 4) PASS" : " (target >= 4) MISS")
                : "",
            r.decodePerFrame * 1000, static_cast<long long>(r.frames), r.bytes / 1e6);
    }
    // Above 1 means that h264 takes longer per frame: 6 ms against 4 ms gives 1.50 and names
    // mjpeg, which also wins a tie. The outcome is only printed and leaves the exit status as it
    // is.
    double const ratio = results[1].decodePerFrame / results[0].decodePerFrame;
    char const* faster = ratio >= 1 ? orxa::proxy::kMjpegPreset : orxa::proxy::kH264IntraPreset;
    std::printf("decode per frame: %s is faster (h264/mjpeg = %.2f); the default is %s%s\n", faster,
                ratio, orxa::proxy::kDefaultProxyPreset,
                std::string(faster) == orxa::proxy::kDefaultProxyPreset ? "" : " (CHANGE IT)");
    return status;
}
