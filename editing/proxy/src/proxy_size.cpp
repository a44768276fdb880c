/*
 * Works in doubles on the displayed width and rounds only at the end.
 */
#include "proxy_size.h"

#include <algorithm>
#include <cmath>

#include "proxy/proxy_maker.h"

namespace orxa::proxy {

namespace {

// Rounds to the nearest even number, at least 2: 5 gives 6, and 1 gives 2.
int even(double v) { return std::max(2, int(std::lround(v / 2)) * 2); }

}  // namespace

PictureSize proxySize(int width, int height, AVRational sampleAspect) {
    double const aspect = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
    double const shownWidth = width * aspect;
    // 720x576 with pixels of 16:15 shows as 768x576; the height limits the scale to 0.9375, giving
    // 720x540.
    double const scale =
        std::min({1.0, kProxyMaxWidth / shownWidth, kProxyMaxHeight / double(height)});
    return PictureSize{std::min(kProxyMaxWidth, even(shownWidth * scale)),
                       std::min(kProxyMaxHeight, even(height * scale))};
}

}  // namespace orxa::proxy
