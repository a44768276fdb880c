#pragma once
// The preset table and what a preset resolves to on this FFmpeg.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>
#include <utility>
#include <vector>

#include "encode/status.h"

namespace orxa::encode {

enum class PictureChoice {
    Delivery,      // 8-bit 4:2:0, what every player takes; such a source passes unchanged
    SourceChroma,  // the source's own format where the encoder takes it, else the closest
};

using OptionList = std::vector<std::pair<char const*, char const*>>;

struct PresetDef {
    char const* name;
    char const* videoEncoder;
    OptionList videoOptions;  // the encoder's private options
    PictureChoice pictures;
    char const* audioEncoder;  // null: a lossless one chosen by the sample format
    int64_t audioBitrate;      // bit/s; 0 where the codec takes none
    bool matroskaOnly;
};

PresetDef const* findPreset(std::string const& name);

// The muxer that the file name's extension (.mp4, .mkv, .webm) names; null for others.
AVOutputFormat const* containerFor(std::string const& path);

// The encoders of a preset, checked against the container; the audio one only when
// there is sound (`sound` is its input sample format, AV_SAMPLE_FMT_NONE for none).
struct Encoders {
    AVCodec const* video = nullptr;
    AVCodec const* audio = nullptr;
};
Status resolveEncoders(PresetDef const& preset, AVOutputFormat const* container,
                       AVSampleFormat sound, Encoders* out);

// The encoder that keeps samples of that format bit for bit.
char const* losslessAudioEncoder(AVSampleFormat input);

// The pixel format the video encoder is given for pictures of `source`.
AVPixelFormat encoderPixelFormat(PictureChoice choice, AVCodec const* codec, AVPixelFormat source);

// The sample format, rate and whether frames may vary in size, for `codec`.
AVSampleFormat encoderSampleFormat(AVCodec const* codec, AVSampleFormat input);
int encoderSampleRate(AVCodec const* codec, int input);

}  // namespace orxa::encode
