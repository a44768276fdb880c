// The renderer across mid-GOP cuts at the playback's pace: each frame asked
// for when a player would (one frame interval after the last), and the time
// each picture() call takes. A cut into the middle of a long group of
// pictures costs a seek and the decode up to the in-point unless the next
// clip's reader was made ready ahead (Renderer::setLookAhead): the longest
// call at a cut, with and without, in the same run, beside the target of one
// frame interval.
//
//   cut_lookahead_bench <movie> <key frame interval> <frames per clip> <cuts>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "orxt/project.h"
#include "render/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

orxt::Project cutsProject(const std::string& movie, int gop, int clipFrames, int cuts) {
    orxt::Project p;
    p.format.width = 1920;
    p.format.height = 1080;
    p.format.frameRate = {30, 1};
    p.format.fixed = true;
    const size_t video = p.addTrack(orxt::TrackKind::Video, "V1");
    for (int c = 0; c <= cuts; ++c) {
        orxt::Clip clip;
        clip.id = p.newClipId();
        clip.mediaUrl = QString::fromStdString(movie);
        // The middle of a group of pictures, a different one each time.
        clip.source = orxt::Span{int64_t((c * 7) % 10) * gop + gop / 2, clipFrames};
        p.editTrack(video).items.push_back(clip);
    }
    return p;
}

struct Figures {
    double worstCutMs = 0;
    double worstOtherMs = 0;
    int64_t prepared = 0;
};

bool play(const orxt::Project& project, bool lookAhead, int clipFrames, Figures* out) {
    orxr::Renderer r;
    const orxr::Status s = r.open(project, "");
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message.c_str());
        return false;
    }
    if (lookAhead) r.setLookAhead(300);
    const auto interval = std::chrono::nanoseconds(1000000000LL / 30);
    auto due = Clock::now();
    for (int64_t n = 0; n < r.frameCount(); ++n) {
        std::this_thread::sleep_until(due);  // the player's pace, not a wait for a result
        const auto start = Clock::now();
        const AVFrame* frame = nullptr;
        if (!r.picture(n, &frame).ok()) return false;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        double& worst = n > 0 && n % clipFrames == 0 ? out->worstCutMs : out->worstOtherMs;
        worst = std::max(worst, ms);
        due = std::max(due + interval, start);
    }
    out->prepared = r.preparedReaders();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <movie> <gop> <frames per clip> <cuts>\n", argv[0]);
        return 2;
    }
    const int gop = std::atoi(argv[2]), clipFrames = std::atoi(argv[3]), cuts = std::atoi(argv[4]);
    const orxt::Project project = cutsProject(argv[1], gop, clipFrames, cuts);
    Figures with, without;
    if (!play(project, false, clipFrames, &without) || !play(project, true, clipFrames, &with))
        return 1;
    const double target = 1000.0 / 30;
    std::printf("longest picture at a cut without look-ahead: %.1f ms (between cuts %.1f ms)\n",
                without.worstCutMs, without.worstOtherMs);
    std::printf(
        "longest picture at a cut with look-ahead:    %.1f ms (between cuts %.1f ms), "
        "%lld of %d readers made ready\n",
        with.worstCutMs, with.worstOtherMs, static_cast<long long>(with.prepared), cuts);
    std::printf(
        "cut with look-ahead: %.1f ms, target at most %.1f ms (a frame interval): %s; "
        "%.2f of the time without\n",
        with.worstCutMs, target, with.worstCutMs <= target ? "PASS" : "MISS",
        with.worstCutMs / std::max(without.worstCutMs, 0.001));
    return 0;
}
