/*
 * Polls the sink's queue and tops it up with silence until some survives a look or the time runs
 * out.
 */
#include "device_fill.h"

#include <chrono>

#include "pcmsink/audio_player.h"

namespace trackdesk {

bool fillDeviceWithSilence(const orxa::AudioPlayer& player, int periodBytes, int lookMs,
                           int maxWaitMs, const std::function<bool(const std::string&)>& write,
                           const std::function<bool(int ms)>& wait) {
    using Steady = std::chrono::steady_clock;
    const std::string silence(static_cast<size_t>(periodBytes), '\0');
    const auto deadline = Steady::now() + std::chrono::milliseconds(maxWaitMs);
    while (Steady::now() < deadline) {
        if (player.cached_bytes() == 0 && !write(silence)) return false;
        if (wait(lookMs)) return false;
        if (player.cached_bytes() > 0) return true;
    }
    // Running out of time counts as success, so false is left to mean a failed write or a
    // requested end.
    return true;
}

}  // namespace trackdesk
