#pragma once
// One encoder and the one send/receive loop of the library: a frame in, every
// packet it completes out to a sink (the muxer's stream, or a cut's joiner).

#include <functional>

#include "av_ptr.h"
#include "encode/status.h"
#include "presets.h"

namespace orxa::encode {

class Muxer;

class StreamEncoder {
public:
    // Gets each packet, in the codec's time base, to keep or unreference.
    using PacketSink = std::function<Status(AVPacket*)>;

    // Opens `codec` with the settings `setup` makes and the private `options`, its
    // headers out of band when `globalHeader`. `ok()` tells whether it worked, `status()`
    // why not.
    StreamEncoder(AVCodec const* codec, std::function<void(AVCodecContext*)> const& setup,
                  OptionList const& options, bool globalHeader);

    void setSink(PacketSink sink) { sink_ = std::move(sink); }

    bool ok() const { return status_.ok(); }
    Status const& status() const { return status_; }
    AVCodecContext* codec() const { return codec_.get(); }

    // A frame with its pts in the codec's time base; null ends the stream.
    Status send(AVFrame const* frame);

private:
    Status encodeFailure(int averror, char const* what) const;

    ff::CodecPtr codec_;
    ff::PacketPtr packet_ = ff::makePacket();
    PacketSink sink_;
    Status status_;
};

// The encoder's packets to a stream of their own in the file (added to `muxer`
// before it starts): in the stream's time base with its index, written to the
// muxer, or handed to `deliver` when given (a thread of its own that writes
// them later).
Status connectToNewStream(StreamEncoder& encoder, Muxer& muxer,
                          StreamEncoder::PacketSink deliver = {});

}  // namespace orxa::encode
