/*
 * Converts between pixels and frames and keeps the zoom and scroll within bounds; the setters
 * clamp, so zoomAbout() and fit() go through them.
 */
#include "timeline_scale.h"

#include <algorithm>
#include <cmath>

namespace trackdesk {

void TimelineScale::setPixelsPerFrame(double pixels) {
    pixelsPerFrame_ = std::clamp(pixels, kMinPixelsPerFrame, kMaxPixelsPerFrame);
}

void TimelineScale::setScroll(double pixels) { scroll_ = std::max(0.0, pixels); }

int64_t TimelineScale::frameAt(double x) const {
    return std::max<int64_t>(0, static_cast<int64_t>(std::floor((x + scroll_) / pixelsPerFrame_)));
}

// 5 pixels at 2 a frame is 2.5: frame 2 to frameAt(), cut 3 here.
int64_t TimelineScale::cutNearest(double x) const {
    return std::max<int64_t>(0, std::llround((x + scroll_) / pixelsPerFrame_));
}

int64_t TimelineScale::framesIn(double pixels) const {
    return std::llround(pixels / pixelsPerFrame_);
}

void TimelineScale::zoomAbout(double factor, double x) {
    // At 2 pixels a frame, scroll 100 and x 50, the time is 75; doubling the zoom gives a scroll
    // of 300 - 50 = 250. The zoom is read back after clamping, as the factor may not have been
    // applied in full.
    const double time = (x + scroll_) / pixelsPerFrame_;
    setPixelsPerFrame(pixelsPerFrame_ * factor);
    setScroll(time * pixelsPerFrame_ - x);
}

void TimelineScale::fit(int64_t frames, int width) {
    if (frames <= 0 || width <= 0) return;
    setPixelsPerFrame(static_cast<double>(width) / static_cast<double>(frames));
    setScroll(0.0);
}

}  // namespace trackdesk
