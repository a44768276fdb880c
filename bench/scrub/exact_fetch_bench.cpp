// One exact random fetch of framesrc, the way the preview asks for a frame:
// prints the milliseconds that the fetch of the frame at <ms> took on a decoder
// that has shown the first frame (its opening is not counted).
// Usage: exact_fetch_bench <movie> <ms>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ff/decoder.h"
#include "ff/movie.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <movie> <ms>\n", argv[0]);
        return 2;
    }
    ff::MovieCtx* movie = ff::getMovieInfo(argv[1], nullptr);
    if (!movie || movie->videoCount_ < 1) {
        std::fprintf(stderr, "no pictures in %s\n", argv[1]);
        return 1;
    }
    ff::FFDecoder decoder;
    if (!decoder.open(movie->streams_[movie->videoIndex_[0]])) return 1;
    const int divider = decoder.getImageDivider(ff::MemoryMode_Preview);
    if (!decoder.getVideoFrame({ff::Rational{0, 1}, 1, divider, 0})) return 1;
    const auto start = std::chrono::steady_clock::now();
    const auto frame =
        decoder.getVideoFrame({ff::Rational{std::atoi(argv[2]), 1000}, 1, divider, 0});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!frame) return 1;
    std::printf("%.1f\n", ms);
    return 0;
}
