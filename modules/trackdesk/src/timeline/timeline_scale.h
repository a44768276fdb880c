#pragma once
// The timeline's horizontal mapping between project frames and pixels of the
// track area: a zoom (pixels per frame) and a scroll (pixels of the whole
// timeline left of the view). Frame f covers [x(f), x(f + 1)); a cut between
// frames f - 1 and f sits at x(f).

#include <cstdint>

namespace trackdesk {

class TimelineScale {
public:
    // From about 3 hours on 1000 px to 40 px a frame.
    static constexpr double kMinPixelsPerFrame = 1.0 / 320.0;
    static constexpr double kMaxPixelsPerFrame = 40.0;

    double pixelsPerFrame() const { return pixelsPerFrame_; }
    void setPixelsPerFrame(double pixels);
    double scroll() const { return scroll_; }
    // Never before the start of the timeline.
    void setScroll(double pixels);

    // The x of the cut before `frame` in view coordinates.
    double xAt(int64_t frame) const { return frame * pixelsPerFrame_ - scroll_; }
    // The frame whose span holds x (never before 0).
    int64_t frameAt(double x) const;
    // The cut nearest to x (never before 0).
    int64_t cutNearest(double x) const;
    // Whole frames that `pixels` of pointer travel stand for, to the nearest.
    int64_t framesIn(double pixels) const;

    // Zooms by `factor`, keeping the time under x where it is.
    void zoomAbout(double factor, double x);
    // `frames` fill `width` pixels from the start (nothing to fit leaves it).
    void fit(int64_t frames, int width);

private:
    double pixelsPerFrame_ = 2.0;
    double scroll_ = 0.0;
};

}  // namespace trackdesk
