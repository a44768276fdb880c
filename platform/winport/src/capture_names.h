// Which capture PCM a waveIn device id opens, and what it is called.
#pragma once

#include <winport/mmsystem.h>

#include <string>

namespace winport {

// The ALSA PCM name for an input device id, or "" when there is no such
// device: ORX_WAVEIN_DEVICE when set, else "default" for WAVE_MAPPER and the
// n-th sound card for device n.
std::string alsaCaptureName(UINT deviceId);

// What the user sees for the device: "Default device", the sound card's
// name, or the PCM that ORX_WAVEIN_DEVICE names; "" when there is none.
std::string captureDeviceLabel(UINT deviceId);

// Sound cards, or 1 when ORX_WAVEIN_DEVICE names the device.
UINT alsaCaptureCount();

}  // namespace winport
