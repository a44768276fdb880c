#pragma once
// The capture devices a take can be recorded from: the system's default
// first, then each sound card (or the one device ORX_WAVEIN_DEVICE names).
#include <string>
#include <vector>

namespace orxc {

struct InputDevice {
    unsigned id = 0;  // the waveIn device id (kDefaultInput for the default)
    std::string name;
};

// The waveIn id of the system's default input (WAVE_MAPPER).
constexpr unsigned kDefaultInput = static_cast<unsigned>(-1);

std::vector<InputDevice> inputDevices();

}  // namespace orxc
