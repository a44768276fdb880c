/*
 * Decides which PCM wave formats can be played or captured and gives the ALSA sample format for
 * each sample width.
 */
#include "pcm_format.h"

namespace winport {

bool isPlayableFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels < 1 || f.nChannels > 32) return false;
    if (f.nSamplesPerSec < 1 || f.nSamplesPerSec > 768000) return false;
    if (alsaSampleFormat(f) == SND_PCM_FORMAT_UNKNOWN) return false;
    // Both derived fields must agree with the others: 2 channels of 16 bits make 4 bytes a frame,
    // and at 44100 frames 176400 bytes a second.
    DWORD align = static_cast<DWORD>(f.nChannels) * f.wBitsPerSample / 8;
    return f.nBlockAlign == align && f.nAvgBytesPerSec == align * f.nSamplesPerSec;
}

snd_pcm_format_t alsaSampleFormat(const WAVEFORMATEX& f) {
    switch (f.wBitsPerSample) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            // Three packed bytes a sample, as the block alignment check expects.
            return SND_PCM_FORMAT_S24_3LE;
        case 32:
            return SND_PCM_FORMAT_S32_LE;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
    }
}

}  // namespace winport
