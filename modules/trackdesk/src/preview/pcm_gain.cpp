/*
 * Moves the gain one step per frame and keeps it between calls, so a ramp continues across
 * buffers.
 */
#include "pcm_gain.h"

#include <algorithm>
#include <cmath>

namespace trackdesk {

PcmGain::PcmGain(int sampleRate, int channels)
    : channels_(channels),
      rampFrames_(std::max(1, sampleRate * kRampMs / 1000)),
      step_(1.0 / rampFrames_) {}

void PcmGain::apply(int16_t* samples, int frames) {
    // At 48 kHz a full ramp takes 240 frames; min and max stop the last step from passing the
    // target.
    for (int f = 0; f < frames; ++f) {
        if (current_ < target_)
            current_ = std::min(target_, current_ + step_);
        else if (current_ > target_)
            current_ = std::max(target_, current_ - step_);
        int16_t* frame = samples + static_cast<long>(f) * channels_;
        if (current_ >= 1.0) continue;
        for (int c = 0; c < channels_; ++c)
            frame[c] = static_cast<int16_t>(std::lround(frame[c] * current_));
    }
}

}  // namespace trackdesk
