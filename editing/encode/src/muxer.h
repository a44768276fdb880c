#pragma once
// The output file: one libavformat muxer writing the part file, with an
// interrupt callback on its I/O so that a cancel stops even a long write
// (the index move of MP4's faststart) at once.

#include <atomic>
#include <memory>
#include <string>

#include "av_ptr.h"
#include "encode/status.h"

namespace orxa::encode {

class Muxer {
public:
    // `cancel` is read by the I/O interrupt callback; `shownName` names the file in messages.
    Muxer(std::atomic<bool> const* cancel, std::string shownName);
    ~Muxer();
    Muxer(Muxer const&) = delete;
    Muxer& operator=(Muxer const&) = delete;

    Status create(AVOutputFormat const* format, std::string const& partPath);
    // Whether encoders must put their headers into the codec parameters.
    bool wantsGlobalHeader() const;
    AVStream* addStream(AVCodecContext const* codec);
    // A stream of packets copied from another file, with these parameters.
    AVStream* addStream(AVCodecParameters const* parameters, AVRational timeBase);

    // Opens the part file and writes the container's header.
    Status start();
    // One encoded packet in its stream's time base; interleaved with the others.
    Status write(AVPacket* packet);
    // Writes the trailer and closes the file; its every byte reached the system.
    Status finish();

private:
    struct OutputCloser {
        void operator()(AVFormatContext* p) const;
    };
    static int interrupted(void* opaque);
    Status failure(int averror) const;

    std::atomic<bool> const* cancel_;
    std::string shownName_;
    std::unique_ptr<AVFormatContext, OutputCloser> ctx_;
};

}  // namespace orxa::encode
