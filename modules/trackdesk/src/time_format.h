#pragma once
// How the editor writes a position: as timecode (HH:MM:SS:FF, the default),
// as a frame number, or in seconds (MM:SS.mmm, with hours in front for
// movies of an hour or more).

#include <QString>

#include "frame_grid.h"

namespace trackdesk {

enum class TimeMode { Timecode, Frames, Seconds };

// The mode that follows `mode` when the time display is clicked.
TimeMode nextTimeMode(TimeMode mode);
const char* timeModeName(TimeMode mode);

struct TimeFormat {
    FrameGrid grid;
    // Whether hours are written in the seconds mode (movie of an hour or more).
    bool hours = false;

    // ms is the start of a frame or any time inside it.
    QString text(int ms, TimeMode mode) const;
    // A movie's length. In frames: how many frames fill it after the first
    // picture's start, to the nearest frame (the whole ms have lost a fraction).
    QString lengthText(int ms, TimeMode mode) const;

private:
    QString format(int ms, long long frame, TimeMode mode) const;
};

}  // namespace trackdesk
