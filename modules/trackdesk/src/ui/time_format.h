#pragma once
// How the editor writes a position: as timecode (HH:MM:SS:FF, the default),
// as a frame number, in seconds (MM:SS.mmm, with hours in front for movies of
// an hour or more) or, for sound alone, which has no frames to count, in
// seconds or as a sample number.

#include <QString>

#include "frame_grid.h"

namespace trackdesk {

enum class TimeMode { Timecode, Frames, Seconds, Samples };

// The mode that follows `mode` when the time display is clicked: timecode,
// frames, seconds for a movie with pictures; seconds, samples for sound alone.
TimeMode nextTimeMode(TimeMode mode, bool soundOnly = false);
// `mode` when the movie offers it, else the mode that stands in for it.
TimeMode offeredTimeMode(TimeMode mode, bool soundOnly);
const char* timeModeName(TimeMode mode);

// A time as a clock reads it: "m:ss", "h:mm:ss" from an hour on, with the
// tenth of a second after it when asked ("0:04.3"); rounded to what is written.
QString clockText(int ms, bool tenths = false);

struct TimeFormat {
    FrameGrid grid;
    // Whether hours are written in the seconds mode (movie of an hour or more).
    bool hours = false;
    // Samples a second, for the samples mode.
    int sampleRate = 0;

    // ms is the start of a frame or any time inside it.
    QString text(int ms, TimeMode mode) const;
    // A movie's length. In frames: how many frames fill it after the first
    // picture's start, to the nearest frame (the whole ms have lost a fraction).
    QString lengthText(int ms, TimeMode mode) const;

private:
    QString format(int ms, long long frame, TimeMode mode) const;
};

}  // namespace trackdesk
