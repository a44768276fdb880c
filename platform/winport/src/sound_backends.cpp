#include "sound_backends.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "alsa_sink.h"
#include "device_names.h"
#include "open_deadline.h"
#include "virtual_device.h"

namespace winport {

namespace {

namespace vw = virtual_wave;

UINT virtualDeviceCount() {
    vw::useEnvironment();
    return 1;
}

// The virtual device takes every playable format; a query neither counts as
// an open nor uses up an injected open failure.
MMRESULT openVirtual(UINT deviceId, const WAVEFORMATEX& format, bool query,
                     std::unique_ptr<PcmSink>& sink) {
    vw::useEnvironment();
    if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (query) return MMSYSERR_NOERROR;
    MMRESULT result = vw::takeOpen(deviceId);
    if (result == MMSYSERR_NOERROR) sink = vw::makeSink(format);
    return result;
}

// A format query opens the PCM to ask it. The open may block inside the
// driver, so it runs within a deadline.
MMRESULT openAlsa(UINT deviceId, const WAVEFORMATEX& format, bool /*query*/,
                  std::unique_ptr<PcmSink>& sink) {
    const std::string name = alsaDeviceName(deviceId);
    if (name.empty()) return MMSYSERR_BADDEVICEID;
    const WAVEFORMATEX wanted = format;  // the open may outlive this call
    return openWithin(
        name, kOpenWait,
        [name, wanted](std::unique_ptr<PcmSink>& opened) {
            return AlsaSink::open(name, wanted, opened);
        },
        sink);
}

// The default comes last.
const SoundBackend kBackends[] = {
    {"virtual", virtualDeviceCount, openVirtual},
    {"alsa", alsaDeviceCount, openAlsa},
};

}  // namespace

const SoundBackend& currentBackend() {
    if (vw::enabledInProcess()) return kBackends[0];
    const char* wanted = std::getenv("ORX_WAVEOUT_DEVICE");
    if (wanted != nullptr) {
        for (const SoundBackend& backend : kBackends) {
            if (std::strcmp(backend.name, wanted) == 0) return backend;
        }
    }
    return *std::prev(std::end(kBackends));
}

}  // namespace winport
