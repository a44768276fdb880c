// The in-process test device (see winport/virtual_wave.h) as seen by the
// device layer.
#pragma once

#include <winport/mmsystem.h>

#include <memory>

#include "pcm_sink.h"

namespace winport {
namespace virtual_wave {

// True while a test in this process has enabled the device (enable()),
// whatever the environment says.
bool enabledInProcess();

// Applies the ORX_WAVEOUT_* settings, once, when the environment picks the
// device (ORX_WAVEOUT_DEVICE=virtual).
void useEnvironment();

// MMSYSERR_NOERROR, or the failure that failNextOpen set for this device id
// (which is then used up). Counts a successful open.
MMRESULT takeOpen(UINT deviceId);

std::unique_ptr<PcmSink> makeSink(const WAVEFORMATEX& format);

}  // namespace virtual_wave
}  // namespace winport
