// The waveOut entry points: argument checks and the table of open handles;
// the devices come from the backend table (sound_backends.h).
#include <winport/mmsystem.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "pcm_format.h"
#include "sound_backends.h"
#include "wave_device.h"
#include "wave_entry.h"

using winport::WaveDevice;

namespace {

using Handles = winport::HandleTable<HWAVEOUT, WaveDevice>;

// Built on first use, which C++ guards against concurrent callers, so the order of static
// initialisation does not matter.
Handles& handles() {
    static Handles table;
    return table;
}

template <typename Call>
MMRESULT withDevice(HWAVEOUT hwo, Call call) {
    return winport::withDevice(handles(), hwo, call);
}

}  // namespace

UINT waveOutGetNumDevs(void) { return winport::currentBackend().deviceCount(); }

// Each step here can fail, and this function writes *phwo only after the last one. The argument
// and format checks come before the backend is touched.
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen) {
    MMRESULT bad = winport::checkOpenArguments(phwo, pwfx, dwCallback, fdwOpen);
    if (bad != MMSYSERR_NOERROR) return bad;
    const DWORD callbackType = fdwOpen & CALLBACK_TYPEMASK;
    const bool query = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
    if (!winport::isPlayableFormat(*pwfx)) return WAVERR_BADFORMAT;
    try {
        std::unique_ptr<winport::PcmSink> sink;
        MMRESULT result = winport::currentBackend().open(uDeviceID, *pwfx, query, sink);
        // A format query ends here with the backend's answer: no device is made and `phwo` is not
        // written, so a query can pass it as null.
        if (result != MMSYSERR_NOERROR || query) return result;

        winport::DeviceCallback callback;
        // Other callback types leave `callback` as constructed; dwCallback and dwInstance are then
        // not passed on.
        if (callbackType == CALLBACK_FUNCTION) {
            callback.function = reinterpret_cast<LPWAVECALLBACK>(dwCallback);
            callback.instance = dwInstance;
        }
        auto device = std::make_shared<WaveDevice>(std::move(sink), *pwfx, callback);
        // Entered before start(), because the callback may run as soon as the device does and may
        // already hand this handle to another waveOut function.
        handles().add(device->handle(), device);
        try {
            device->start();
        } catch (...) {
            // The caller never receives this handle, so its entry must go, or the table would keep
            // holding the device. The rethrow lets the outer handlers choose the result code.
            handles().remove(device->handle());
            throw;
        }
        *phwo = device->handle();
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (const std::system_error&) {
        return MMSYSERR_NOMEM;  // no thread to be had
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    MMRESULT bad = winport::checkHeader(pwh, cbwh);
    if (bad != MMSYSERR_NOERROR) return bad;
    return withDevice(hwo, [&](WaveDevice& device) { return device.prepare(pwh); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    MMRESULT bad = winport::checkHeader(pwh, cbwh);
    if (bad != MMSYSERR_NOERROR) return bad;
    return withDevice(hwo, [&](WaveDevice& device) { return device.unprepare(pwh); });
}

MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    MMRESULT bad = winport::checkHeader(pwh, cbwh);
    if (bad != MMSYSERR_NOERROR) return bad;
    return withDevice(hwo, [&](WaveDevice& device) { return device.write(pwh); });
}

// Answers in frames when asked for TIME_SAMPLES. For other units it rewrites wType to TIME_BYTES,
// so callers must read wType back before using the number.
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt) {
    if (pmmt == nullptr || cbmmt < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    return withDevice(hwo, [&](WaveDevice& device) {
        uint64_t bytes = 0;
        MMRESULT result = device.position(bytes);
        if (result != MMSYSERR_NOERROR) return result;
        // Both counts wrap at 2^32, as the Windows ones do.
        if (pmmt->wType == TIME_SAMPLES) {
            // Divides the 64-bit count before cutting it to 32 bits. At 4 bytes per frame, 2^32 +
            // 8 bytes give 1073741826 frames; cutting first would give 2.
            pmmt->u.sample = static_cast<DWORD>(bytes / device.blockAlign());
        } else {
            pmmt->wType = TIME_BYTES;
            pmmt->u.cb = static_cast<DWORD>(bytes);
        }
        return static_cast<MMRESULT>(MMSYSERR_NOERROR);
    });
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
    return withDevice(hwo, [](WaveDevice& device) {
        // From the callback this would wait for the very thread that runs it.
        if (device.onDeviceThread()) return static_cast<MMRESULT>(MMSYSERR_HANDLEBUSY);
        return device.reset();
    });
}

MMRESULT waveOutPause(HWAVEOUT hwo) {
    return withDevice(hwo, [](WaveDevice& device) {
        if (device.onDeviceThread()) return static_cast<MMRESULT>(MMSYSERR_HANDLEBUSY);
        return device.pause();
    });
}

MMRESULT waveOutRestart(HWAVEOUT hwo) {
    return withDevice(hwo, [](WaveDevice& device) { return device.restart(); });
}

// beginClose() can refuse, for example while blocks are queued, and the handle then stays valid.
// Once it agrees, the handle leaves the table before close() runs, so later lookups no longer find
// the device.
MMRESULT waveOutClose(HWAVEOUT hwo) {
    return withDevice(hwo, [&](WaveDevice& device) {
        if (device.onDeviceThread()) return static_cast<MMRESULT>(MMSYSERR_HANDLEBUSY);
        MMRESULT result = device.beginClose();
        if (result != MMSYSERR_NOERROR) return result;
        handles().remove(hwo);
        device.close();
        return static_cast<MMRESULT>(MMSYSERR_NOERROR);
    });
}
