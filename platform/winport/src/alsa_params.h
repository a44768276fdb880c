// The settings every ALSA PCM of the layer opens with, playback or capture.
#pragma once

#include <alsa/asoundlib.h>
#include <winport/mmsystem.h>

namespace winport {

// The result code for a failed snd_pcm_open.
MMRESULT alsaOpenError(int err);

// Interleaved, the format's samples, channels and exact rate, about
// `bufferMicros` of buffer in periods of about `periodMicros`; `period` says
// the size granted. False when the device refuses the format.
bool setHardwareParams(snd_pcm_t* pcm, const WAVEFORMATEX& format, unsigned bufferMicros,
                       unsigned periodMicros, snd_pcm_uframes_t& period);

}  // namespace winport
