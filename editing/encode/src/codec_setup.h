#pragma once
// The settings each encoder of a movie is opened with, from what it is given.

#include "encode/movie_writer.h"
#include "presets.h"

namespace orxa::encode {

// Size, pixel format (see encoderPixelFormat), frame numbers as the time base, colours.
void setUpVideo(AVCodecContext* c, VideoSpec const& v, PresetDef const& preset);
// Sample format and rate the encoder takes, the channel count's default layout, bit rate.
void setUpAudio(AVCodecContext* c, AudioSpec const& a, PresetDef const& preset);

// BadInput when the OutputSpec cannot describe a movie (no size, no rate, no streams, ...).
Status checkSpec(OutputSpec const& spec);

}  // namespace orxa::encode
