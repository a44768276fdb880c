/*
 * Decodes the video of a file once per path, keeps the samples with their exact start times, and
 * finds from those times which frame is on screen at an instant.
 */
#include "source_frames.h"

#include "ffref/stream.h"

namespace orxr_test {

const std::vector<Samples>& sourceFrames(const std::string& path) {
    // Adding to a std::map moves no existing element, so references returned for earlier paths
    // stay valid.
    static std::map<std::string, std::vector<Samples>> decoded;
    auto it = decoded.find(path);
    if (it != decoded.end()) return it->second;
    std::vector<Samples>& frames = decoded[path];
    ffref::Stream stream(path, AVMEDIA_TYPE_VIDEO);
    // A file that fails to open is remembered as an empty list.
    if (stream.ok()) {
        stream.decodeAll([&](AVFrame* frame, ff::Rational start) {
            frames.push_back(samplesOf(frame));
            frames.back().startNum = start.num;
            frames.back().startDen = start.den;
            return true;
        });
    }
    return frames;
}

size_t frameShownAt(const std::vector<Samples>& frames, orxr::SourceTime t, orxt::Rate fps) {
    size_t shown = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // start ≤ t + 1 / (2 fps)
        const __int128 lhs = static_cast<__int128>(frames[i].startNum) * 2 * t.rate.num * fps.num;
        // Both sides are multiplied by the denominators, so no rounding enters.
        const __int128 rhs = (static_cast<__int128>(2) * t.value * t.rate.den * fps.num +
                              static_cast<__int128>(t.rate.num) * fps.den) *
                             frames[i].startDen;
        if (lhs <= rhs) shown = i;
    }
    return shown;
}

}  // namespace orxr_test
