// An ALSA capture PCM as an input device's source. A PCM with no clock of
// its own (null, or a file PCM reading its `infile`) hands out frames as
// fast as they are asked for; it is paced here at the format's real-time
// rate, so that frame n counts as captured n / rate seconds after the start.
// ORX_WAVEIN_LATENCY_MS (milliseconds, for tests) makes such a device hand
// each frame out that long after it counts as captured, as a sound card's
// buffer does; waveInGetPosition still says when it was captured.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "alsa_sink.h"
#include "capture_source.h"

namespace winport {

class AlsaSource : public CaptureSource {
public:
    // Opens the named PCM for capture in a playable format; the result code
    // on failure (WAVERR_BADFORMAT when the device refuses the format).
    static MMRESULT open(const std::string& name, const WAVEFORMATEX& format,
                         std::unique_ptr<CaptureSource>& source);

    MMRESULT start() override;
    void stop() override;
    void discard() override;
    MMRESULT read(uint8_t* data, std::size_t bytes, Interrupt& stop, std::size_t& got) override;
    uint64_t capturedFrames() override;
    std::string failureCause() const override { return failureCause_; }

private:
    using Clock = std::chrono::steady_clock;

    AlsaSource(PcmHandle pcm, std::string name, const WAVEFORMATEX& format, bool hasClock,
               snd_pcm_uframes_t period)
        : pcm_(std::move(pcm)),
          name_(std::move(name)),
          frameBytes_(format.nBlockAlign),
          rate_(format.nSamplesPerSec),
          hasClock_(hasClock),
          period_(period) {}

    // Frames the paced clock has captured by `at` (up to the stop).
    uint64_t pacedFrames(Clock::time_point at) const;
    MMRESULT readPaced(uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop,
                       snd_pcm_uframes_t& got);
    MMRESULT readClocked(uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop,
                         snd_pcm_uframes_t& got);
    MMRESULT failed(const std::string& cause);

    PcmHandle pcm_;
    const std::string name_;
    const std::size_t frameBytes_;
    const unsigned rate_;
    const bool hasClock_;
    const snd_pcm_uframes_t period_;
    std::string failureCause_;
    // Paced: how long after its capture a frame can be read (the buffer a
    // sound card would have; ORX_WAVEIN_LATENCY_MS).
    std::chrono::microseconds delay_{0};

    // clock_ guards the running state and the paced clock, and is held
    // around the ALSA calls that move the capture pointer (which never
    // block), so that capturedFrames() reads frames and ALSA's count as one.
    std::mutex clock_;
    bool running_ = false;
    Clock::time_point startedAt_{};   // paced: when the running stretch began
    uint64_t framesBeforeStart_ = 0;  // paced: captured in earlier stretches
    uint64_t stoppedAt_ = 0;          // captured when stopped
    Clock::duration delayed_{};       // paced: delay_ as the clock counts
    uint64_t framesRead_ = 0;
    std::atomic<uint64_t> framesCaptured_{0};
};

}  // namespace winport
