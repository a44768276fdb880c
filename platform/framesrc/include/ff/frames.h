#pragma once
// Requests for frames and the frames the library returns.

#include <cstdint>
#include <memory>

#include "ff/export.h"
#include "ff/types.h"

namespace ff {

// One video frame.
struct RequireVideoFrame {
    Rational time_;     // the frame displayed at this time (seconds) is returned
    int exact_ = 1;     // 1 (or any value but 0): that exact frame. 0: the keyframe at or before
                        // the time, fast for scrubbing (time_ of the frame says which one);
                        // the exact frame when no keyframe is shown at or before the time.
    int divider_ = 1;   // width and height are divided by this (values below 1 count as 1)
    int reserved_ = 0;  // must be 0
    // For preview playback of large pictures (0 where unused): the picture
    // fits inside maxWidth_ x maxHeight_ after the divider (aspect kept; 0: no
    // limit), and with playback_ 1 the non-reference frames decoded on the
    // way skip the loop filter. A later request without playback_ never gets
    // such a frame: it is decoded again.
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    int playback_ = 0;
};

// A range of audio, converted to the given layout.
struct RequireAudioFrame {
    Rational start_;  // seconds
    Rational end_;    // seconds; round(end × rate) − round(start × rate) samples come back
                      // (at most 600 s of them)
    SampleFormat format_ = SampleFormat_S16;
    int sampleRate_ = 44100;  // 1 … 768000
    int channels_ = 2;        // 1 … 8, in FFmpeg's default layout for the count
    int reserved_ = 0;        // must be 0
};

// A single picture of a movie file (see getMovieImage).
struct RequireMvImage {
    double position_ = 0.0;  // used when time_ is 0/0: 0.0 … 1.0 of the movie's duration
    Rational time_{0, 0};    // seconds; 0/0 selects position_
    int maxWidth_ = 0;       // the picture is scaled down, keeping its aspect, to fit
    int maxHeight_ = 0;      //   maxWidth_ × maxHeight_; 0 means no limit on that side
    int exact_ = 1;          // as in RequireVideoFrame: 0 gives the keyframe at or before the time
    int reserved_ = 0;       // must be 0
};

// A decoded picture, upright (rotation metadata applied as FFmpeg's player shows
// it), 8-bit RGBA (bytes R, G, B, A; A is 255), rows of linesize_ bytes
// (4 × width_ rounded up to 64; getMovieImage gives exactly 4 × width_).
// At most 8192 × 8192 pixels come out; larger pictures give no frame.
struct VFrameCtx {
    int width_ = 0;
    int height_ = 0;
    int linesize_ = 0;     // bytes per row, >= 4 × width_
    int originWidth_ = 0;  // size before the divider reduced it
    int originHeight_ = 0;
    uint8_t* pixels_ = nullptr;
    int nbytes_ = 0;  // linesize_ × height_

    // Beyond the fields above.
    Rational time_{0, 1};            // start time of the frame (seconds)
    std::shared_ptr<void> storage_;  // keeps pixels_ alive
};

// Decoded, converted audio, interleaved.
struct AFrameCtx {
    uint8_t* data_ = nullptr;
    int samples_ = 0;  // per channel
    int sampleRate_ = 0;
    int channels_ = 0;
    SampleFormat format_ = SampleFormat_None;
    int nbytes_ = 0;  // samples_ × channels_ × bytesPerSample(format_)

    // Beyond the fields above.
    Rational start_{0, 1};           // the requested start (seconds)
    std::shared_ptr<void> storage_;  // keeps data_ alive
};

}  // namespace ff
