// Times the decoder library beside a plain FFmpeg API loop doing the same work,
// in the same process, and prints the ratios.
//
//   framesrc_bench sequential <clip>      every frame of a clip through getVideoFrame
//   framesrc_bench random <clip>          20 accurate frames at fixed times, then the scrub
//   framesrc_bench backsteps <clip>       30 single steps back in a long GOP
//   framesrc_bench forwardsteps <clip>    30 single steps forward
//   framesrc_bench keyframes <clip>       exact_ = 0 at 20 random times
//   framesrc_bench thumbs <clip> <n>      n thumbnails by position (prints their times)
//   framesrc_bench audio <clip>           60 s of audio in 40 ms ranges

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "decoder_access.h"
#include "ff/decoder.h"
#include "ff/image.h"
#include "plain_ffmpeg.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes a copy, so the caller's order survives the sort. With an even count it is the upper of the
// two middle values: for 20 times, the 11th smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// hardware_concurrency may return 0 when the number is unknown, hence the lower bound of one.
int threads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// A ratio below 1 means the library was faster. For example, 30 ms against 40 ms gives 0.75, which
// passes a limit of 0.75. The result is printed and not returned, so a MISS leaves the exit status
// as it is.
void verdict(char const* what, double ours, double base, double limit) {
    double const ratio = ours / base;
    std::printf("%-34s framesrc %9.1f ms | baseline %9.1f ms | ratio %.2f (target <= %.2f) %s\n",
                what, ours, base, ratio, limit, ratio <= limit ? "PASS" : "MISS");
}

// The library's side of a clip. open() must succeed before stream or frameTime() is used. The
// benchmarks open further decoders on the same stream when they need one without history.
struct Video {
    ff::MovieCtx* movie = nullptr;
    ff::FFDecoder dec;
    ff::StreamCtx const* stream = nullptr;
    bool open(char const* path) {
        movie = ff::FFDecoder::probe(path, nullptr);
        if (!movie || !movie->videoCount_) return false;
        stream = movie->streams_[movie->videoIndex_[0]];
        return dec.open(stream);
    }
    // Start time of frame i of a constant-rate clip, in exact seconds.
    ff::Rational frameTime(int64_t i) const {
        // Frame i starts at i * den / num seconds. At 30000/1001, frame 30 starts at 30030/30000 =
        // 1.001 s, with no rounding on the way.
        return ff::Rational{i * stream->frameRate_.den, stream->frameRate_.num} +
               ff::Rational{0, 1};
    }
};

uint64_t sumOf(ff::VFrameCtx const& f) { return ffref::checksum(f); }

// A clip open in the library and in the plain loop, with the checksum of every
// frame as the plain loop decodes it in order (this also warms the page cache).
struct Clip {
    Video v;
    std::unique_ptr<fsbench::PlainVideo> plain;
    std::vector<uint64_t> ref;
    bool open(char const* path) {
        if (!v.open(path)) return false;
        plain = std::make_unique<fsbench::PlainVideo>(path, threads());
        ref = plain->decodeAll();
        // Refusing a clip without reference frames also protects the benchmarks that take a random
        // number modulo the frame count.
        return !ref.empty();
    }
};

// Runs a video benchmark on a clip opened both ways; 2 when it cannot be opened.
template <class Benchmark>
int onClip(char const* path, Benchmark benchmark) {
    Clip clip;
    if (!clip.open(path)) return 2;
    return benchmark(clip.v, *clip.plain, clip.ref);
}

// Both sides run twice and the faster round counts, which damps noise from the machine. Mismatches
// add up over both rounds, and one is enough to return 1.
int sequential(Video& v, fsbench::PlainVideo& plain, std::vector<uint64_t> const& ref) {
    int64_t const frames = int64_t(ref.size());
    double best = 1e18, bestBase = 1e18;
    int mismatches = 0;
    for (int round = 0; round < 2; ++round) {
        auto t0 = Clock::now();
        auto again = plain.decodeAll();
        bestBase = std::min(bestBase, msSince(t0));

        // A new decoder for each round, opened before the clock is restarted, so that opening is
        // not part of the figure.
        ff::FFDecoder fresh;
        fresh.open(v.stream);
        t0 = Clock::now();
        for (int64_t i = 0; i < frames; ++i) {
            auto f = fresh.getVideoFrame({v.frameTime(i), 1, 1, 0});
            // The checksum is inside the timed loop on this side, as decodeAll also produces one
            // per frame.
            if (!f || sumOf(*f) != ref[size_t(i)]) ++mismatches;
        }
        best = std::min(best, msSince(t0));
    }
    std::printf(
        "sequential: %lld frames of %dx%d, %d decoder threads, %d frames differing from the plain "
        "decode\n",
        (long long)frames, v.stream->width_, v.stream->height_, threads(), mismatches);
    verdict("sequential decode to RGBA", best, bestBase, 1.05);
    return mismatches == 0 ? 0 : 1;
}

int randomAccess(Video& v, fsbench::PlainVideo& plain, std::vector<uint64_t> const& ref) {
    int64_t const frames = int64_t(ref.size());
    // 20 fixed times, inside frames (not on their starts), spread over the clip.
    std::mt19937 rng(20240601);
    std::vector<int64_t> picks;
    // The fixed seed gives the same picks on every run over a clip of the same length, so runs can
    // be compared. A frame may be picked twice.
    for (int i = 0; i < 20; ++i) picks.push_back(int64_t(rng() % uint64_t(frames)));
    auto timeOf = [&](int64_t i) { return v.frameTime(i) + ff::Rational{1, 1000}; };

    std::vector<double> ours, base;
    int wrong = 0, baseWrong = 0;
    for (int64_t i : picks) {
        auto t0 = Clock::now();
        auto f = v.dec.getVideoFrame({timeOf(i), 1, 1, 0});
        // The time is taken before the checksum, so checking the frame is not charged to the
        // fetch.
        ours.push_back(msSince(t0));
        if (!f || sumOf(*f) != ref[size_t(i)]) ++wrong;
        t0 = Clock::now();
        uint64_t s = plain.frameAt(timeOf(i).toDouble());
        base.push_back(msSince(t0));
        if (s != ref[size_t(i)]) ++baseWrong;
    }
    auto stats = ff::DecoderAccess::videoStats(v.dec);
    std::printf(
        "random access: 20 fixed times over %lld frames; framesrc: %d wrong frames, %d seeks, %d "
        "decoded, "
        "%d converted; baseline: %d wrong frames\n",
        (long long)frames, wrong, stats.seeks, stats.decoded, stats.converted, baseWrong);
    // Kept to be printed again beside the scrub's single fetch.
    double const syncFetch = median(ours);
    verdict("accurate random frame (median)", syncFetch, median(base), 0.75);

    // Scrub: 100 async requests 1 ms apart at random times.
    ff::FFDecoder scrub;
    scrub.open(v.stream);
    scrub.getVideoFrame({v.frameTime(0), 1, 1, 0});
    // The first fetch above has already moved the counters. Taking this copy lets the differences
    // printed below cover the scrub requests alone.
    auto before = ff::DecoderAccess::videoStats(scrub);
    // m guards lastGot, lastSum and lastArrived, which the last callback sets while this thread
    // may be waiting. delivered is atomic because callbacks raise it without the lock.
    std::mutex m;
    std::condition_variable cv;
    bool lastArrived = false;
    std::atomic<int> delivered{0};
    Clock::time_point lastSent, lastGot;
    int64_t lastIndex = 0;
    uint64_t lastSum = 0;
    for (int i = 0; i < 100; ++i) {
        int64_t const k = int64_t(rng() % uint64_t(frames));
        bool const isLast = i == 99;
        if (isLast) lastIndex = k;
        // Overwritten before each request, so after the loop it holds the sending time of the last
        // one.
        lastSent = Clock::now();
        // The callback refers to locals of this function, which is why the function waits for the
        // last answer below. isLast is copied, since it belongs to a single turn of the loop.
        scrub.getVideoFrameAsync({timeOf(k), 1, 1, 0},
                                 [&, isLast](std::shared_ptr<ff::VFrameCtx> f) {
                                     // A request may be answered with a null frame, so the count
                                     // can stay below 100. For the last request a null still ends
                                     // the wait, with a checksum of 0.
                                     if (f) ++delivered;
                                     if (!isLast) return;
                                     std::lock_guard<std::mutex> lock(m);
                                     // Taken before the checksum, so that the latency ends when
                                     // the frame arrives.
                                     lastGot = Clock::now();
                                     lastSum = f ? sumOf(*f) : 0;
                                     lastArrived = true;
                                     cv.notify_all();
                                 });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers an answer that came before the wait began. The time limit keeps a
        // lost answer from hanging the benchmark; the last frame is then printed as WRONG.
        cv.wait_for(lock, std::chrono::seconds(120), [&] { return lastArrived; });
    }
    auto after = ff::DecoderAccess::videoStats(scrub);
    double const latency = std::chrono::duration<double, std::milli>(lastGot - lastSent).count();
    // The same frame fetched synchronously by an open decoder standing elsewhere.
    ff::FFDecoder single;
    single.open(v.stream);
    // Brings the decoder to frame 0 first, so the timed fetch pays for the jump and not for
    // starting up.
    single.getVideoFrame({v.frameTime(0), 1, 1, 0});
    auto t1 = Clock::now();
    single.getVideoFrame({timeOf(lastIndex), 1, 1, 0});
    double const sameFrame = msSince(t1);
    std::printf(
        "scrub: 100 requests 1 ms apart; %d delivered, %d frames decoded, %d seeks, last frame "
        "%s\n",
        delivered.load(), after.decoded - before.decoded, after.seeks - before.seeks,
        lastArrived && lastSum == ref[size_t(lastIndex)] ? "correct" : "WRONG");
    std::printf(
        "scrub: one sync fetch of the last requested frame %.1f ms, median sync fetch %.1f ms\n",
        sameFrame, syncFetch);
    // The last frame may take at most one and a half times a lone fetch: 60 ms against 50 ms is
    // 1.20 and passes. Working through the 99 earlier requests one by one would normally exceed
    // that.
    verdict("scrub: last frame after last request", latency, sameFrame, 1.5);
    // Success depends on the library's frames being right. The baseline's wrong frames are printed
    // but do not count here.
    return wrong == 0 && lastSum == ref[size_t(lastIndex)] ? 0 : 1;
}

double mean(std::vector<double> const& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

// 30 single steps back from frame 400 to 371, each a separate sync request,
// after the decoder sits on frame 401; the plain loop seeks to the keyframe and
// decodes forward for each step. Passes alternate. The first step decodes the
// GOP and fills the kept frames; the first round's also faults in their memory
// for the process, the second's finds it ready.
int backSteps(Video& v, fsbench::PlainVideo& plain, std::vector<uint64_t> const& ref) {
    int64_t const from = 400, steps = 30;
    // The decoder starts on frame 401, so the clip needs at least 402 frames. A shorter one
    // returns 2, the same as a clip that cannot be opened.
    if (int64_t(ref.size()) <= from + 1) return 2;
    std::vector<double> ours, base, firsts, rest;
    int wrong = 0, baseWrong = 0;
    size_t peak = 0;
    int fromCache = 0;
    for (int round = 0; round < 2; ++round) {
        ff::FFDecoder dec;
        dec.open(v.stream);
        // Puts the decoder on frame 401 outside the timing, so that the first timed request is
        // already a step back.
        dec.getVideoFrame({v.frameTime(from + 1), 1, 1, 0});
        for (int64_t k = from; k > from - steps; --k) {
            auto t0 = Clock::now();
            auto f = dec.getVideoFrame({v.frameTime(k), 1, 1, 0});
            // The time goes into ours and also into firsts or rest. After two rounds ours has 60
            // entries, firsts 2 and rest 58, which is why firsts[0] and firsts[1] can be printed
            // below.
            ours.push_back(msSince(t0));
            (k == from ? firsts : rest).push_back(ours.back());
            if (!f || sumOf(*f) != ref[size_t(k)]) ++wrong;
        }
        // Read before the decoder goes away at the end of the round. The peak is the larger of the
        // two rounds, while fromCache is left with the second round's count.
        auto const stats = ff::DecoderAccess::videoStats(dec);
        peak = std::max(peak, stats.cachePeakBytes);
        fromCache = stats.fromCache;
        for (int64_t k = from; k > from - steps; --k) {
            auto t0 = Clock::now();
            uint64_t const s = plain.frameAt(v.frameTime(k).toDouble());
            base.push_back(msSince(t0));
            if (s != ref[size_t(k)]) ++baseWrong;
        }
    }
    std::printf(
        "back steps: frames %lld..%lld, %d wrong; %d of %lld steps from the kept frames; kept "
        "frames' "
        "peak %.1f MB; baseline: %d wrong\n",
        (long long)from, (long long)(from - steps + 1), wrong, fromCache, (long long)steps,
        peak / 1048576.0, baseWrong);
    double const baseStep = mean(base);
    std::printf(
        "back steps: first step %.1f ms (%.2f x a baseline step) in the first round, %.1f ms "
        "(%.2f x) in the second; the other steps %.2f ms each (%.4f x)\n",
        firsts[0], firsts[0] / baseStep, firsts[1], firsts[1] / baseStep, mean(rest),
        mean(rest) / baseStep);
    // The mean includes the costly first step of each round. If a baseline step takes 200 ms, ours
    // must average 10 ms, so a round of 30 steps has 300 ms in total, first step included.
    verdict("step back (mean per step)", mean(ours), baseStep, 0.05);
    return wrong == 0 ? 0 : 1;
}

// 30 single steps forward from frame 371, each a separate sync request; the
// plain loop decodes on one frame per step.
int forwardSteps(Video& v, fsbench::PlainVideo& plain, std::vector<uint64_t> const& ref) {
    int64_t const from = 371, steps = 30;
    // The last step lands on frame 401, so 402 frames are needed here too.
    if (int64_t(ref.size()) <= from + steps) return 2;
    std::vector<double> ours, base;
    int wrong = 0, baseWrong = 0;
    for (int round = 0; round < 3; ++round) {
        ff::FFDecoder dec;
        dec.open(v.stream);
        // Not timed: it leaves the decoder on frame 371, so each timed request below asks for the
        // very next frame.
        dec.getVideoFrame({v.frameTime(from), 1, 1, 0});
        for (int64_t k = from + 1; k <= from + steps; ++k) {
            auto t0 = Clock::now();
            auto f = dec.getVideoFrame({v.frameTime(k), 1, 1, 0});
            ours.push_back(msSince(t0));
            if (!f || sumOf(*f) != ref[size_t(k)]) ++wrong;
        }
        std::vector<uint64_t> sums;
        // stepForward returns one time per step and fills sums with the checksums of the frames it
        // reached.
        for (double ms : plain.stepForward(v.frameTime(from).toDouble(), int(steps), &sums))
            base.push_back(ms);
        // sums[0] belongs to frame 372, the first after the start. A step the baseline did not
        // deliver counts as wrong instead of being read past the end.
        for (size_t i = 0; i < size_t(steps); ++i)
            if (i >= sums.size() || sums[i] != ref[size_t(from) + 1 + i]) ++baseWrong;
    }
    std::printf("forward steps: frames %lld..%lld, %d wrong; baseline: %d wrong\n",
                (long long)from + 1, (long long)(from + steps), wrong, baseWrong);
    verdict("step forward (mean per step)", mean(ours), mean(base), 1.2);
    return wrong == 0 ? 0 : 1;
}

// exact_ = 0 at 20 random times against the exact frame at the same times,
// ours and the plain loop's, alternating.
int keyframes(Video& v, fsbench::PlainVideo& plain, std::vector<uint64_t> const& ref) {
    int64_t const frames = int64_t(ref.size());
    std::mt19937 rng(20241216);
    std::vector<double> key, exact, base;
    // A keyframe answer is usually another frame than the one at the time asked for, so it is not
    // compared with ref. It has to exist and must not lie after that time.
    int early = 0;
    for (int i = 0; i < 20; ++i) {
        int64_t const k = int64_t(rng() % uint64_t(frames));
        ff::Rational const t = v.frameTime(k) + ff::Rational{1, 1000};
        // Two new decoders for each time, so the keyframe fetch and the exact fetch cannot profit
        // from each other's work.
        ff::FFDecoder a, b;
        a.open(v.stream);
        b.open(v.stream);
        // Both start from frame 0, which keeps opening and the first decode out of the two
        // timings.
        a.getVideoFrame({v.frameTime(0), 1, 1, 0});
        b.getVideoFrame({v.frameTime(0), 1, 1, 0});
        auto t0 = Clock::now();
        // The second member of the request is exact_; 0 accepts a keyframe, where the exact fetch
        // below passes 1.
        auto f = a.getVideoFrame({t, 0, 1, 0});
        key.push_back(msSince(t0));
        if (!f || f->time_.toDouble() > t.toDouble()) ++early;
        t0 = Clock::now();
        b.getVideoFrame({t, 1, 1, 0});
        exact.push_back(msSince(t0));
        t0 = Clock::now();
        plain.frameAt(t.toDouble());
        base.push_back(msSince(t0));
    }
    std::printf(
        "keyframes (exact_ = 0): 20 random times, %d answers missing or after the time; our exact "
        "fetch "
        "%.1f ms mean, ratio %.3f to it\n",
        early, mean(exact), mean(key) / mean(exact));
    // The target is a tenth of the baseline's exact fetch: 20 ms at most if that takes 200 ms.
    verdict("keyframe for scrubbing (mean)", mean(key), mean(base), 0.1);
    return early == 0 ? 0 : 1;
}

// Stops with 1 at the first position that yields no picture. With a null outDir nothing is written
// to disk; otherwise the time printed at the end includes writing the files.
int thumbs(char const* path, int count, char const* outDir) {
    auto t0 = Clock::now();
    std::vector<uint64_t> sums;
    ff::MovieCtx* m = nullptr;
    for (int i = 0; i < count; ++i) {
        // Spreads the positions evenly from 5% to 95% of the movie. Ten thumbnails lie at 0.05,
        // 0.15 and so on to 0.95; a single one lies at 0.05, where max() avoids a division by
        // zero.
        double const pos = (5.0 + 90.0 * i / std::max(1, count - 1)) / 100.0;
        ff::Rational actual;
        auto f = ff::getMovieImage(path, {pos, {0, 0}, 320, 0, 1, 0}, &actual);
        if (!f) return 1;
        sums.push_back(sumOf(*f));
        // Looked up once, after the first picture has shown that the movie can be read.
        if (!m) m = ff::getMovieInfo(path, nullptr);
        // duration_ is in microseconds, so this is the wanted time in seconds, to print beside the
        // time actually reached.
        double const want = pos * m->duration_ / 1e6;
        std::printf("thumb %d: position %.2f -> %.3f s (wanted %.3f s), %dx%d\n", i, pos,
                    actual.toDouble(), want, f->width_, f->height_);
        if (outDir) {
            // The file holds bare pixels without a header; the size needed to view it is in the
            // line printed above.
            std::string file = std::string(outDir) + "/ours_" + std::to_string(i) + ".rgba";
            if (FILE* fp = std::fopen(file.c_str(), "wb")) {
                std::fwrite(f->pixels_, 1, size_t(f->nbytes_), fp);
                std::fclose(fp);
            }
        }
    }
    double const ms = msSince(t0);
    // unique() merges only neighbours that are equal, so the sums are sorted first. Fewer distinct
    // sums than pictures means that some positions gave the same picture.
    std::sort(sums.begin(), sums.end());
    long distinct = std::unique(sums.begin(), sums.end()) - sums.begin();
    std::printf("thumbs: %d pictures, %ld distinct, %.1f ms\n", count, distinct, ms);
    return 0;
}

int audio(char const* path) {
    ff::MovieCtx* m = ff::getMovieInfo(path, nullptr);
    if (!m || !m->audioCount_) return 2;
    // A 40 ms range is 44100 * 40 / 1000 = 1764 samples per channel. Multiplying before dividing
    // keeps the integer result exact.
    int const rate = 44100, chunk = rate * 40 / 1000;
    double const seconds = m->duration_ / 1e6;
    // 25 ranges make a second, and one more covers the remainder: 10.5 s gives 262 + 1 = 263
    // ranges, the last from 10.48 s to 10.52 s.
    int64_t const pieces = int64_t(seconds * 25) + 1;
    double best = 1e18, bestBase = 1e18;
    int64_t samples = 0, basePieces = 0;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        basePieces = fsbench::plainAudio(path, rate, 2, chunk);
        bestBase = std::min(bestBase, msSince(t0));

        ff::FFDecoder dec;
        dec.open(m->streams_[m->audioIndex_[0]]);
        // Reset for each round, so the check at the end sees the samples of one pass and not the
        // sum of three.
        samples = 0;
        t0 = Clock::now();
        for (int64_t i = 0; i < pieces; ++i) {
            // Each range starts where the one before ended: range 3 runs from 120/1000 to 160/1000
            // s. Whole milliseconds over 1000 keep the borders exact.
            auto f = dec.getAudioFrame(
                {{i * 40, 1000}, {(i + 1) * 40, 1000}, ff::SampleFormat_S16, rate, 2, 0});
            if (f) samples += f->samples_;
        }
        best = std::min(best, msSince(t0));
    }
    std::printf(
        "audio: %.1f s at 48 kHz -> 44.1 kHz s16 stereo in 40 ms ranges: %lld ranges, %lld samples "
        "(baseline %lld pieces)\n",
        seconds, (long long)pieces, (long long)samples, (long long)basePieces);
    verdict("audio decode + resample", best, bestBase, 1.20);
    // Every range has to come back full for this to hold, including the last one, which may reach
    // past the end of the sound. 263 ranges must give 263 * 1764 = 463932 samples.
    return samples == pieces * chunk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s sequential|random|backsteps|forwardsteps|keyframes|thumbs|audio "
                     "<clip> [count] [out dir]\n",
                     argv[0]);
        return 2;
    }
    // The benchmark's result becomes the exit status: 0 for correct output, 1 for wrong or missing
    // output, and 2 for bad arguments or a clip that cannot be used.
    std::string const what = argv[1];
    if (what == "sequential") return onClip(argv[2], sequential);
    if (what == "random") return onClip(argv[2], randomAccess);
    if (what == "backsteps") return onClip(argv[2], backSteps);
    if (what == "forwardsteps") return onClip(argv[2], forwardSteps);
    if (what == "keyframes") return onClip(argv[2], keyframes);
    if (what == "thumbs")
        return thumbs(argv[2], argc > 3 ? std::atoi(argv[3]) : 10, argc > 4 ? argv[4] : nullptr);
    if (what == "audio") return audio(argv[2]);
    std::fprintf(stderr, "unknown benchmark %s\n", argv[1]);
    return 2;
}
