#pragma once
// The one line under the preview that describes the open movie.

#include <QString>

#include "movie_scanner.h"

namespace trackdesk {

// "1280 × 720 · 10.00 s · 25.00 fps · h264 yuv420p · aac 48 kHz stereo", or for sound alone
// "audio only · 44.1 kHz · stereo · 5.04 s", in the interface language; a length
// of a minute or more reads as a clock ("30:00", "1:02:03").
QString infoLine(const MovieFacts& facts);

}  // namespace trackdesk
