// An ALSA PCM as a device sink.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pcm_sink.h"

namespace winport {

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

class AlsaSink : public PcmSink {
public:
    // Opens the named PCM for a playable format; the result code on failure
    // (WAVERR_BADFORMAT when the device refuses the format).
    static MMRESULT open(const std::string& name, const WAVEFORMATEX& format,
                         std::unique_ptr<PcmSink>& sink);

    MMRESULT play(const uint8_t* data, std::size_t bytes, Interrupt& stop) override;
    std::string failureCause() const override { return failureCause_; }
    double pacingSpeed() const override { return hasClock_ ? 0.0 : 1.0; }
    // A PCM without a clock (file, null) has written what it took.
    bool heardWhenTaken() const override { return !hasClock_; }
    bool takenBytes(uint64_t& bytes) override;
    std::chrono::milliseconds pacingLead() const override;
    bool playedBytes(uint64_t& bytes) override;
    void drain() override;
    void discard(std::chrono::steady_clock::time_point at) override;

private:
    AlsaSink(PcmHandle pcm, std::string target, std::size_t frameBytes, bool hasClock)
        : pcm_(std::move(pcm)),
          target_(std::move(target)),
          frameBytes_(frameBytes),
          hasClock_(hasClock) {}

    MMRESULT writeFrames(const uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop);
    // Records why the device failed; returns the result code for it.
    MMRESULT failed(const std::string& cause);

    PcmHandle pcm_;
    // What the PCM writes to, for messages: the output file of a file PCM,
    // else the PCM's name.
    std::string target_;
    std::size_t frameBytes_;
    bool hasClock_;
    std::string failureCause_;
    // The start of a frame that a block ended in the middle of; the next block
    // completes it.
    std::vector<uint8_t> partialFrame_;

    // The clock of a PCM that has one: frames written since the start (or
    // the last discard) minus the frames ALSA still holds. clock_ is held
    // around the calls that move ALSA's pointers, which never block, so that
    // the frame count and ALSA's delay are read as one; a reader that finds
    // it taken keeps the last figure.
    std::mutex clock_;
    uint64_t framesWritten_ = 0;
    std::atomic<uint64_t> framesPlayed_{0};
};

}  // namespace winport
