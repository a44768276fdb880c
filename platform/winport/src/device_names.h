// Which device a waveOut device id opens.
#pragma once

#include <winport/mmsystem.h>

#include <string>

namespace winport {

// The ALSA PCM name for a device id, or "" when there is no such device:
// ORX_WAVEOUT_DEVICE when set, else "default" for WAVE_MAPPER and the n-th
// sound card for device n.
std::string alsaDeviceName(UINT deviceId);

// Sound cards, or 1 when ORX_WAVEOUT_DEVICE names the device.
UINT alsaDeviceCount();

}  // namespace winport
