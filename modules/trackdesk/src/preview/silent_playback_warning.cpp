/*
 * Reports missing sound once per process, however many times playback starts.
 */
#include "silent_playback_warning.h"

#include <atomic>
#include <cstdlib>

#include "mh/interface.h"

MH_DECLARE_SLOT();

namespace trackdesk {

void warnSilentPlayback() {
    static std::atomic<bool> warned{false};
    // The exchange tests and sets in one step, so calls from several threads still log once.
    if (warned.exchange(true)) return;
    const char* device = std::getenv("ORX_WAVEOUT_DEVICE");
    MH_LOG(2, "no sound device could be opened (%s): the preview plays without sound",
           device && *device ? device : "the first sound card, else ALSA's default");
}

}  // namespace trackdesk
