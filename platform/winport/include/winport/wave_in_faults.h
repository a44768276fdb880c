// Faults a test can inject into the waveform-audio input devices of its
// process, on any backend: a microphone pulled out in the middle of a take.
#pragma once

#include <winport/mmsystem.h>

#include <cstdint>

namespace winport {
namespace wave_in_faults {

// After `bytes` more captured bytes (across the open devices) the device
// disappears: it returns its buffers and fails with MMSYSERR_NODRIVER.
WINPORT_API_CPP void disconnectAfter(uint64_t bytes);
// Clears a pending disconnection.
WINPORT_API_CPP void clear();

}  // namespace wave_in_faults
}  // namespace winport
