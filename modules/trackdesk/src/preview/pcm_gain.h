#pragma once
// Gain for interleaved 16-bit PCM that never jumps: every change, a volume
// step, mute, the start or the end of the sound, runs as a straight ramp at
// a rate of full scale per kRampMs, so the waveform never steps (no click).

#include <cstdint>

namespace trackdesk {

class PcmGain {
public:
    static constexpr int kRampMs = 5;

    PcmGain(int sampleRate, int channels);

    // The gain to ramp towards, 0 … 1.
    void setTarget(double gain) { target_ = gain; }
    double target() const { return target_; }
    // Sets the gain at once (only right for silence, e.g. before a fade-in).
    void jumpTo(double gain) { current_ = gain; }
    double current() const { return current_; }
    // Frames a ramp over the whole range takes.
    int rampFrames() const { return rampFrames_; }
    // Scales frames of samples in place, moving the gain towards the target.
    void apply(int16_t* samples, int frames);

private:
    int channels_;
    int rampFrames_;
    double step_;
    double current_ = 1.0;
    double target_ = 1.0;
};

}  // namespace trackdesk
