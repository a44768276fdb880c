/*
 * Turns a waveIn device id into a PCM name, a label and a device count. ORX_WAVEIN_DEVICE is read
 * afresh on each call and replaces the card list; without it, ids index what soundCards() returns.
 */
#include "capture_names.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "device_names.h"

namespace winport {

namespace {

const char* overrideName() {
    const char* name = std::getenv("ORX_WAVEIN_DEVICE");
    if (name == nullptr || *name == '\0') return nullptr;
    return name;
}

}  // namespace

std::string alsaCaptureName(UINT deviceId) { return pcmNameFor(deviceId, overrideName()); }

std::string captureDeviceLabel(UINT deviceId) {
    // Tested before the override, so WAVE_MAPPER keeps this label even when a PCM is named.
    if (deviceId == WAVE_MAPPER) return "Default device";
    if (const char* name = overrideName()) return deviceId == 0 ? name : "";
    std::vector<int> cards = soundCards();
    if (deviceId >= cards.size()) return "";
    char* raw = nullptr;
    if (snd_card_get_name(cards[deviceId], &raw) < 0 || raw == nullptr) {
        return "Card " + std::to_string(cards[deviceId]);
    }
    // ALSA allocates the name with malloc, so it is released with free.
    std::unique_ptr<char, decltype(&std::free)> name(raw, &std::free);
    return name.get();
}

UINT alsaCaptureCount() {
    if (overrideName() != nullptr) return 1;
    return static_cast<UINT>(soundCards().size());
}

}  // namespace winport
