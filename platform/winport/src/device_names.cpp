#include "device_names.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace winport {

namespace {

// "alsa" names the backend, not a PCM: the default devices then.
const char* overrideName() {
    const char* name = std::getenv("ORX_WAVEOUT_DEVICE");
    if (name == nullptr || *name == '\0' || std::strcmp(name, "alsa") == 0) return nullptr;
    return name;
}

}  // namespace

std::vector<int> soundCards() {
    std::vector<int> cards;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) cards.push_back(card);
    return cards;
}

std::string pcmNameFor(UINT deviceId, const char* named) {
    if (named != nullptr) return deviceId == 0 || deviceId == WAVE_MAPPER ? named : "";
    if (deviceId == WAVE_MAPPER) return "default";
    std::vector<int> cards = soundCards();
    if (deviceId >= cards.size()) return "";
    // The plug layer converts whatever the card cannot take directly.
    return "plughw:" + std::to_string(cards[deviceId]) + ",0";
}

std::string alsaDeviceName(UINT deviceId) { return pcmNameFor(deviceId, overrideName()); }

UINT alsaDeviceCount() {
    if (overrideName() != nullptr) return 1;
    return static_cast<UINT>(soundCards().size());
}

}  // namespace winport
