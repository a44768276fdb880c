#pragma once
// Frame arithmetic of a constant-rate movie.

namespace trackdesk {

struct FrameGrid {
    double fps = 25.0;
    // Where the first frame starts, in ms after the movie's start. The streams
    // of a file need not start together: a transport stream's picture often
    // follows its sound by a few milliseconds, and a frame-exact step must
    // count from the picture's own start, to the fraction of a millisecond.
    double originMs = 0.0;
    // Times before the first frame belong to it.
    int frameIndex(int ms) const;
    // The first whole millisecond inside frame `index`.
    int frameTime(int index) const;
    int intervalMs() const;
};

// The grid of a movie whose frame rate is as read from the file: 25 fps when
// the rate is missing or implausible.
FrameGrid movieGrid(double fps, double originMs);

}  // namespace trackdesk
