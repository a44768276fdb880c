#pragma once
// Frame arithmetic of a constant-rate movie.

namespace trackdesk {

struct FrameGrid {
    double fps = 25.0;
    int frameIndex(int ms) const;
    // The first whole millisecond inside frame `index`.
    int frameTime(int index) const;
    int intervalMs() const;
};

}  // namespace trackdesk
