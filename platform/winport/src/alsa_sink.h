// An ALSA PCM as a device sink.
#pragma once

#include "pcm_sink.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <string>
#include <vector>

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
  double pacingSpeed() const override { return hasClock_ ? 0.0 : 1.0; }
  std::chrono::milliseconds pacingLead() const override;
  void drain() override;
  void discard() override;

 private:
  AlsaSink(PcmHandle pcm, std::size_t frameBytes, bool hasClock)
      : pcm_(std::move(pcm)), frameBytes_(frameBytes), hasClock_(hasClock) {}

  MMRESULT writeFrames(const uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop);

  PcmHandle pcm_;
  std::size_t frameBytes_;
  bool hasClock_;
  // The start of a frame that a block ended in the middle of; the next block
  // completes it.
  std::vector<uint8_t> partialFrame_;
};

}  // namespace winport
