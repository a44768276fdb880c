#pragma once
// Whether a movie is worth a proxy: one whose keyframes lie far apart (scrubbing
// must decode from the keyframe before every picture) or whose pictures are
// larger than 1080p (each picture is slow to decode at all).

#include <string>

#include "proxy/status.h"

namespace orxa::proxy {

// Keyframes further apart than this (seconds) make a movie slow to scrub.
inline constexpr double kMaxKeyframeGap = 1.1;
inline constexpr int kMaxWidth = 1920;
inline constexpr int kMaxHeight = 1080;

struct ProxyNeed {
    bool needed = false;
    int width = 0;
    int height = 0;
    double longestKeyframeGap = 0;  // seconds, over the part of the movie looked at
};

// Looks at the first seconds of the movie's packets (no decoding): the size, and
// the distances between keyframes. A movie without pictures is SourceUnreadable.
Status checkProxyNeed(std::string const& source, ProxyNeed* need);

}  // namespace orxa::proxy
