/*
 * Lists the inputs that answer a capability query, the system default first.
 */
#include "capture/input_devices.h"

#include <winport/api.h>

namespace orxc {

std::vector<InputDevice> inputDevices() {
    std::vector<InputDevice> devices;
    const UINT count = waveInGetNumDevs();
    // WAVE_MAPPER is the largest UINT, so it skips the count check and steps to 0.
    for (UINT id = WAVE_MAPPER;; id = id == WAVE_MAPPER ? 0 : id + 1) {
        if (id != WAVE_MAPPER && id >= count) break;
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
            devices.push_back(InputDevice{id, caps.szPname});
        }
    }
    return devices;
}

}  // namespace orxc
