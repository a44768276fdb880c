// The sound backends that waveOut opens its devices on, by name: "virtual",
// the built-in test device, and "alsa", which takes any other device name as
// an ALSA PCM. A new backend is one more row in the table.
#pragma once

#include <winport/mmsystem.h>

#include <memory>

#include "pcm_sink.h"

namespace winport {

// Opens device `deviceId` (or WAVE_MAPPER) for a playable format into
// `sink`; with `query`, only answers whether it could.
using SinkFactory = MMRESULT (*)(UINT deviceId, const WAVEFORMATEX& format, bool query,
                                 std::unique_ptr<PcmSink>& sink);

struct SoundBackend {
    const char* name;  // the ORX_WAVEOUT_DEVICE value that picks it
    UINT (*deviceCount)();
    SinkFactory open;
};

// The backend for the next call: the virtual device while a test in this
// process has enabled it, else the one whose name ORX_WAVEOUT_DEVICE gives,
// else the default, ALSA.
const SoundBackend& currentBackend();

}  // namespace winport
