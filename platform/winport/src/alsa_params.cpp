/*
 * Opening a PCM has two steps here: a failed open becomes a WinMM code, and an opened one has its
 * ALSA configuration space narrowed to a single setup, which is then installed.
 */
#include "alsa_params.h"

#include <cerrno>
#include <memory>

#include "pcm_format.h"

namespace winport {

namespace {

struct HwParamsFree {
    void operator()(snd_pcm_hw_params_t* p) const { snd_pcm_hw_params_free(p); }
};

}  // namespace

// ALSA returns negative errno values, hence the negation: -EBUSY gives MMSYSERR_ALLOCATED, -ENOENT
// falls to the default.
MMRESULT alsaOpenError(int err) {
    switch (-err) {
        case EBUSY:
            return MMSYSERR_ALLOCATED;
        case ENOMEM:
            return MMSYSERR_NOMEM;
        default:
            return MMSYSERR_NODRIVER;
    }
}

bool setHardwareParams(snd_pcm_t* pcm, const WAVEFORMATEX& format, unsigned bufferMicros,
                       unsigned periodMicros, snd_pcm_uframes_t& period) {
    snd_pcm_hw_params_t* raw = nullptr;
    if (snd_pcm_hw_params_malloc(&raw) < 0) return false;
    std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> hw(raw);
    // Copies, because the "near" calls below overwrite them with the values granted.
    unsigned bufferTime = bufferMicros;
    unsigned periodTime = periodMicros;
    int dir = 0;
    // Each call narrows what the previous ones left, so the buffer time, set first, takes
    // precedence over the period.
    if (snd_pcm_hw_params_any(pcm, hw.get()) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw.get(), alsaSampleFormat(format)) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw.get(), format.nChannels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw.get(), format.nSamplesPerSec, 0) < 0 ||
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw.get(), &bufferTime, &dir) < 0 ||
        snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &periodTime, &dir) < 0 ||
        snd_pcm_hw_params(pcm, hw.get()) < 0) {
        return false;
    }
    // In frames, and rarely exact: 25000 us at 44100 Hz would be 1102.5.
    return snd_pcm_hw_params_get_period_size(hw.get(), &period, &dir) >= 0;
}

}  // namespace winport
