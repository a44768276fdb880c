// Which device a waveOut device id opens.
#pragma once

#include <winport/mmsystem.h>

#include <string>
#include <vector>

namespace winport {

// The ALSA PCM name for a device id, or "" when there is no such device:
// ORX_WAVEOUT_DEVICE when set, else "default" for WAVE_MAPPER and the n-th
// sound card for device n.
std::string alsaDeviceName(UINT deviceId);

// The PCM for a device id when `named` (a PCM's name, or null) overrides
// the cards: `named` for device 0 and WAVE_MAPPER, else "default" for
// WAVE_MAPPER and the n-th sound card for device n; "" when there is none.
std::string pcmNameFor(UINT deviceId, const char* named);

// The numbers of the sound cards, in order.
std::vector<int> soundCards();

// Sound cards, or 1 when ORX_WAVEOUT_DEVICE names the device.
UINT alsaDeviceCount();

}  // namespace winport
