#pragma once
// One sound stream of a movie being written: samples placed by their number
// from the movie's start (a gap filled with silence, sound that goes back
// refused), converted to what the preset's encoder takes, encoded and written
// to the muxer, which interleaves them with the pictures. The movie writer and
// the lossless cut each write their sound through one.

#include <memory>

#include "av_ptr.h"
#include "encode/movie_writer.h"
#include "muxer.h"
#include "presets.h"
#include "sample_queue.h"
#include "stream_encoder.h"

namespace orxa::encode {

class SoundStream {
public:
    // Opens `codec` for sound of `format` with the preset's settings and adds
    // its stream to the muxer (before the muxer starts). Its packets go to the
    // muxer, or to `deliver` when given (see connectToNewStream).
    Status open(Muxer& muxer, AVCodec const* codec, AudioSpec const& format,
                PresetDef const& preset, StreamEncoder::PacketSink deliver = {});

    // Samples of the format given to open(), the first of them sample `first`.
    Status write(AVFrame const* samples, int64_t first);
    // Encodes what the converter and the encoder hold: the end of the sound.
    Status finish();
    // Drops the encoder (before the muxer closes).
    void close() { encoder_.reset(); }

    // Samples given so far, gaps included.
    int64_t end() const { return end_; }

private:
    Status encodeWaiting();

    AudioSpec format_;
    std::unique_ptr<StreamEncoder> encoder_;
    SampleQueue queue_;
    ff::FramePtr frame_ = ff::makeFrame();
    int64_t end_ = 0;
};

}  // namespace orxa::encode
