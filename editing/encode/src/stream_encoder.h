#pragma once
// One encoder feeding one stream of the muxer, through the one send/receive
// loop of the library: a frame in, every packet it completes out to the file.

#include <functional>

#include "av_ptr.h"
#include "encode/status.h"
#include "muxer.h"
#include "presets.h"

namespace orxa::encode {

class StreamEncoder {
public:
    // Opens `codec` with the settings `setup` makes and the private `options`, and adds
    // its stream to `muxer`. `ok()` tells whether it worked, `status()` why not.
    StreamEncoder(AVCodec const* codec, std::function<void(AVCodecContext*)> const& setup,
                  OptionList const& options, Muxer* muxer);

    bool ok() const { return status_.ok(); }
    Status const& status() const { return status_; }
    AVCodecContext* codec() const { return codec_.get(); }

    // A frame with its pts in the codec's time base; null ends the stream.
    Status send(AVFrame const* frame);

private:
    Status encodeFailure(int averror, char const* what) const;

    ff::CodecPtr codec_;
    ff::PacketPtr packet_ = ff::makePacket();
    AVStream* stream_ = nullptr;
    Muxer* muxer_;
    Status status_;
};

}  // namespace orxa::encode
