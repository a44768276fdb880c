// reelview's frame paths against framesrc decoding the same frames:
//   preview playback  PlayerItem2::playFrame per frame  vs  FFDecoder::getVideoFrame (preview)
//   frame update      orxa::priUpdateVFrame of a 1080p frame  vs  memcpy of its bytes
//   output pass       PlayerItem2::outFrame into a QImage painter (toDevice)  vs  FFDecoder
//   (output)
// Each pair runs interleaved several times; the best time of each side counts.
// Times are CPU time of the process, so other load on the machine counts little.
//
// usage: reelview_bench <1080p clip> [frames]

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "ff/decoder.h"
#include "ff/movie.h"
#include "reelview/player_item2.h"

namespace {

constexpr int kRounds = 5;
constexpr int kPassRounds = 9;

// CPU time of the whole process (the caller and the decoder's threads): on a
// shared machine it follows the work done, where wall time follows the load.
double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double seconds(const std::function<void()>& pass) {
    const double start = cpuNow();
    pass();
    return cpuNow() - start;
}

// Best time of each side over interleaved rounds.
std::pair<double, double> bestOf(const std::function<void()>& base,
                                 const std::function<void()>& ours) {
    double b = 1e30, o = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        b = std::min(b, seconds(base));
        o = std::min(o, seconds(ours));
    }
    return {b, o};
}

// Whole passes over the frames, side by side; a pass is short so that the
// best of many rounds finds quiet moments on a shared machine. Frames are not
// timed one by one: the decoder's frame threads pipeline their work.
std::pair<double, double> bestPass(int frames, const std::function<void(int)>& base,
                                   const std::function<void(int)>& ours) {
    auto pass = [frames](const std::function<void(int)>& frame) {
        return [frames, &frame] {
            for (int k = 0; k < frames; ++k) frame(k);
        };
    };
    double b = 1e30, o = 1e30;
    for (int round = 0; round < kPassRounds; ++round) {
        // Alternating who goes first cancels any drift within a round.
        if (round % 2) {
            o = std::min(o, seconds(pass(ours)));
            b = std::min(b, seconds(pass(base)));
        } else {
            b = std::min(b, seconds(pass(base)));
            o = std::min(o, seconds(pass(ours)));
        }
        // The queued repaints are the GUI thread's work, not the caller's.
        QCoreApplication::processEvents();
    }
    return {b, o};
}

void report(const char* what, const char* unit, double base, double ours, double ratio,
            const char* baseName, const char* target, bool pass) {
    std::printf("%-30s ours %9.3f %s | %-14s %9.3f %s | ratio %.2f (target %s) %s\n", what, ours,
                unit, baseName, base, unit, ratio, target, pass ? "PASS" : "MISS");
}

struct Clip {
    ff::MovieCtx* ctx = nullptr;
    const ff::StreamCtx* video = nullptr;
    double fps = 25;
};

Clip openClip(const char* path) {
    Clip clip;
    clip.ctx = ff::getMovieInfo(path, nullptr);
    if (!clip.ctx || clip.ctx->videoCount_ == 0) return clip;
    clip.video = clip.ctx->streams_[clip.ctx->videoIndex_[0]];
    if (clip.video->frameRate_.den && clip.video->frameRate_.num)
        clip.fps = double(clip.video->frameRate_.num) / clip.video->frameRate_.den;
    return clip;
}

int frameMs(const Clip& clip, int k) { return int(k * 1000.0 / clip.fps + 0.5); }

// framesrc alone: frame k of a pass in order.
void decodeFrame(ff::FFDecoder& dec, const Clip& clip, int k, ff::MemoryMode mode) {
    ff::RequireVideoFrame req;
    req.time_ = ff::Rational{frameMs(clip, k), 1000};
    req.divider_ = dec.getImageDivider(mode);
    if (!dec.getVideoFrame(req)) std::fprintf(stderr, "no frame %d\n", k);
}

orxa::FramePts ptsAt(const Clip& clip, int k) {
    orxa::FramePts pts;
    pts.noAudio = true;
    pts.timeMs = frameMs(clip, k);
    pts.frameNo = k;
    return pts;
}

bool preview(const char* path, const Clip& clip, int frames) {
    ff::FFDecoder dec;
    dec.open(clip.video);
    orxa::PlayerItem2 item;
    item.setMovie(QString::fromUtf8(path), true, false);
    auto baseFrame = [&](int k) { decodeFrame(dec, clip, k, ff::MemoryMode_Preview); };
    auto oursFrame = [&](int k) { item.playFrame(ptsAt(clip, k), nullptr); };
    auto [b, o] = bestPass(frames, baseFrame, oursFrame);
    const double ratio = o / b;
    report("preview playFrame per frame", "cpu ms", b * 1000 / frames, o * 1000 / frames, ratio,
           "framesrc", "<= 1.15", ratio <= 1.15);

    // Allocations: the frame update of a same-size frame, and everything a
    // playFrame costs beyond the decoder's own.
    ff::RequireVideoFrame req;
    req.time_ = ff::Rational{frameMs(clip, 1), 1000};
    req.divider_ = dec.getImageDivider(ff::MemoryMode_Preview);
    std::shared_ptr<ff::VFrameCtx> frame = dec.getVideoFrame(req);
    orxa::priUpdateVFrame(item.m_d, frame);
    size_t updateAllocs = 0;
    {
        rvbench::AllocCounter counter;
        for (int i = 0; i < 100; ++i) orxa::priUpdateVFrame(item.m_d, frame);
        updateAllocs = counter.count();
    }
    size_t baseAllocs = 0, oursAllocs = 0;
    {
        rvbench::AllocCounter counter;
        for (int k = 0; k < frames; ++k) baseFrame(k);
        baseAllocs = counter.count();
    }
    {
        rvbench::AllocCounter counter;
        for (int k = 0; k < frames; ++k) oursFrame(k);
        oursAllocs = counter.count();
    }
    QCoreApplication::processEvents();
    std::printf(
        "%-30s %zu in 100 same-size updates (target 0) %s; per playFrame %.1f vs framesrc %.1f\n",
        "frame update allocations", updateAllocs, updateAllocs == 0 ? "PASS" : "MISS",
        double(oursAllocs) / frames, double(baseAllocs) / frames);
    return ratio <= 1.15 && updateAllocs == 0;
}

bool updateCopy(const Clip& clip) {
    ff::FFDecoder dec;
    dec.open(clip.video);
    ff::RequireVideoFrame req;
    req.time_ = ff::Rational{0, 1000};
    req.divider_ = 1;
    std::shared_ptr<ff::VFrameCtx> frame = dec.getVideoFrame(req);
    if (!frame) return false;
    orxa::PlayerItem2 item;
    orxa::priUpdateVFrame(item.m_d, frame);
    const size_t bytes = size_t(frame->nbytes_);
    std::vector<uint8_t> src(frame->pixels_, frame->pixels_ + bytes), dst(bytes);
    constexpr int kCopies = 100;
    auto base = [&] {
        for (int i = 0; i < kCopies; ++i) {
            std::memcpy(dst.data(), src.data(), bytes);
            asm volatile("" : : "r"(dst.data()) : "memory");
        }
    };
    auto ours = [&] {
        for (int i = 0; i < kCopies; ++i) orxa::priUpdateVFrame(item.m_d, frame);
    };
    auto [b, o] = bestOf(base, ours);
    const double gb = double(bytes) * kCopies / 1e9;
    const double ratio = b / o;  // bandwidth ratio
    std::printf(
        "%-30s ours %9.2f GB/s | memcpy         %9.2f GB/s | ratio %.2f (target >= 0.80) %s  "
        "[%dx%d]\n",
        "frame update copy", gb / o, gb / b, ratio, ratio >= 0.8 ? "PASS" : "MISS", frame->width_,
        frame->height_);
    return ratio >= 0.8;
}

bool output(const char* path, const Clip& clip, int frames) {
    ff::FFDecoder dec;
    dec.open(clip.video);
    orxa::PlayerItem2 item;
    item.setMovie(QString::fromUtf8(path), true, false);
    QImage device(clip.video->width_, clip.video->height_, QImage::Format_RGBA8888);
    QPainter painter(&device);
    auto baseFrame = [&](int k) { decodeFrame(dec, clip, k, ff::MemoryMode_Output); };
    auto oursFrame = [&](int k) {
        orxa::FramePts pts = ptsAt(clip, k);
        pts.toDevice = true;
        item.outFrame(pts, nullptr, &painter);
    };
    auto [b, o] = bestPass(frames, baseFrame, oursFrame);
    const double ratio = o / b;
    report("output outFrame per frame", "cpu ms", b * 1000 / frames, o * 1000 / frames, ratio,
           "framesrc", "<= 1.15", ratio <= 1.15);
    return ratio <= 1.15;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <1080p clip> [frames]\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* path = argv[1];
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const Clip clip = openClip(path);
    if (!clip.video) {
        std::fprintf(stderr, "%s: no video\n", path);
        return 2;
    }
    std::printf("clip %s: %dx%d at %.2f fps, %d frames per pass, best of %d passes\n", path,
                clip.video->width_, clip.video->height_, clip.fps, frames, kPassRounds);
    bool ok = preview(path, clip, frames);
    ok = updateCopy(clip) && ok;
    ok = output(path, clip, frames) && ok;
    return ok ? 0 : 1;
}
