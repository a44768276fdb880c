// Which WAVEFORMATEX values the layer can play.
#pragma once

#include <alsa/asoundlib.h>
#include <winport/mmsystem.h>

namespace winport {

// PCM with 1..32 channels of 8-bit unsigned or 16/24/32-bit signed
// little-endian samples, a rate in 1..768000, and nBlockAlign and
// nAvgBytesPerSec consistent with them.
bool isPlayableFormat(const WAVEFORMATEX& format);

// The ALSA sample format of a playable format.
snd_pcm_format_t alsaSampleFormat(const WAVEFORMATEX& format);

}  // namespace winport
