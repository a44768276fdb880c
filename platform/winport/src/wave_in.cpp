// The waveIn entry points: argument checks and the table of open handles.
#include <winport/mmsystem.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "alsa_source.h"
#include "capture_names.h"
#include "pcm_format.h"
#include "wave_entry.h"
#include "wave_in_device.h"

using winport::WaveInDevice;

namespace {

using Handles = winport::HandleTable<HWAVEIN, WaveInDevice>;

// The table is built on the first call, and the language makes that first call thread-safe, so no
// entry point depends on the order in which globals are initialized.
Handles& handles() {
    static Handles table;
    return table;
}

template <typename Call>
MMRESULT withDevice(HWAVEIN hwi, Call call) {
    return winport::withDevice(handles(), hwi, call);
}

// Calls that wait for the device thread cannot be made from its callback.
template <typename Call>
MMRESULT offDeviceThread(HWAVEIN hwi, Call call) {
    // The check runs inside withDevice because it needs the live device: a stale handle gives
    // MMSYSERR_INVALHANDLE before the thread is compared. A callback that got past it would make
    // the device thread wait for itself.
    return withDevice(hwi, [&](WaveInDevice& device) {
        // The cast gives both returns the type MMRESULT, which the deduced return type of the
        // lambda requires.
        if (device.onDeviceThread()) return static_cast<MMRESULT>(MMSYSERR_HANDLEBUSY);
        return call(device);
    });
}

// The standard formats a device is offered in; the plug layer converts.
DWORD standardFormats() {
    DWORD all = 0;
    // Each shift moves to the next format bit. With the usual mmsystem.h values the loop runs from
    // 0x1 to 0x8000 and returns 0xFFFF, leaving the 96 kHz bits clear.
    for (DWORD bit = WAVE_FORMAT_1M08; bit <= WAVE_FORMAT_48S16; bit <<= 1) all |= bit;
    return all;
}

}  // namespace

UINT waveInGetNumDevs(void) { return winport::alsaCaptureCount(); }

MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic) {
    if (pwic == nullptr || cbwic < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
    const UINT id =
        uDeviceID == static_cast<UINT_PTR>(-1) ? WAVE_MAPPER : static_cast<UINT>(uDeviceID);
    // WAVE_MAPPER is exempt from the range check because its value lies above every real device
    // number.
    if (id != WAVE_MAPPER && id >= winport::alsaCaptureCount()) return MMSYSERR_BADDEVICEID;
    std::string label = winport::captureDeviceLabel(id);
    if (label.empty()) return MMSYSERR_BADDEVICEID;
    std::memset(pwic, 0, sizeof(WAVEINCAPSA));
    // Copies at most MAXPNAMELEN - 1 characters. A longer label is cut, and the last byte, zeroed
    // by the memset, ends the string.
    std::strncpy(pwic->szPname, label.c_str(), MAXPNAMELEN - 1);
    pwic->dwFormats = standardFormats();
    pwic->wChannels = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen) {
    // Once this passes, phwi can be null only for a query, which returns before the handle is
    // stored.
    MMRESULT bad = winport::checkOpenArguments(phwi, pwfx, dwCallback, fdwOpen);
    if (bad != MMSYSERR_NOERROR) return bad;
    const DWORD callbackType = fdwOpen & CALLBACK_TYPEMASK;
    const bool query = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
    if (!winport::isPlayableFormat(*pwfx)) return WAVERR_BADFORMAT;
    const std::string name = winport::alsaCaptureName(uDeviceID);
    if (name.empty()) return MMSYSERR_BADDEVICEID;
    try {
        std::unique_ptr<winport::CaptureSource> source;
        MMRESULT result = winport::AlsaSource::open(name, *pwfx, source);
        // A query opens the source as a real open does, so its answer covers the device as well as
        // the format. The source is released on return, with no thread started and no callback
        // made.
        if (result != MMSYSERR_NOERROR || query) return result;
        winport::InputCallback callback;
        if (callbackType == CALLBACK_FUNCTION) {
            callback.function = reinterpret_cast<LPWAVEINCALLBACK>(dwCallback);
            callback.instance = dwInstance;
        }
        auto device = std::make_shared<WaveInDevice>(std::move(source), *pwfx, callback);
        // Throws std::system_error when no thread can be started. That happens before the handle
        // enters the table, so such a failure leaves no entry behind and the device is freed with
        // its last pointer.
        device->open();
        handles().add(device->handle(), device);
        *phwi = device->handle();
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (const std::system_error&) {
        return MMSYSERR_NOMEM;  // no thread to be had
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    // The header is checked before the handle, so a bad header gives MMSYSERR_INVALPARAM even on a
    // stale handle.
    MMRESULT bad = winport::checkHeader(pwh, cbwh);
    if (bad != MMSYSERR_NOERROR) return bad;
    return withDevice(hwi, [&](WaveInDevice& device) { return device.prepare(pwh); });
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    MMRESULT bad = winport::checkHeader(pwh, cbwh);
    if (bad != MMSYSERR_NOERROR) return bad;
    return withDevice(hwi, [&](WaveInDevice& device) { return device.unprepare(pwh); });
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    MMRESULT bad = winport::checkHeader(pwh, cbwh);
    if (bad != MMSYSERR_NOERROR) return bad;
    return withDevice(hwi, [&](WaveInDevice& device) { return device.add(pwh); });
}

MMRESULT waveInStart(HWAVEIN hwi) {
    return withDevice(hwi, [](WaveInDevice& device) { return device.start(); });
}

MMRESULT waveInStop(HWAVEIN hwi) {
    return offDeviceThread(hwi, [](WaveInDevice& device) { return device.stop(); });
}

MMRESULT waveInReset(HWAVEIN hwi) {
    return offDeviceThread(hwi, [](WaveInDevice& device) { return device.reset(); });
}

MMRESULT waveInClose(HWAVEIN hwi) {
    return offDeviceThread(hwi, [&](WaveInDevice& device) {
        // Joins the device thread, so WIM_CLOSE has been delivered by the time this returns
        // success. A refusal, such as WAVERR_STILLPLAYING, leaves the handle in the table, and the
        // caller can reset and close again.
        MMRESULT result = device.close();
        if (result != MMSYSERR_NOERROR) return result;
        // Drops only the table's reference. The pointer held by withDevice keeps the device alive
        // until this call is over.
        handles().remove(hwi);
        return static_cast<MMRESULT>(MMSYSERR_NOERROR);
    });
}

MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt) {
    if (pmmt == nullptr || cbmmt < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    return withDevice(hwi, [&](WaveInDevice& device) {
        uint64_t frames = 0;
        MMRESULT result = device.position(frames);
        if (result != MMSYSERR_NOERROR) return result;
        // Only samples and bytes are served. Any other requested type is answered in bytes with
        // wType rewritten, so callers must read wType back. With a block of 4 bytes, 1000 frames
        // give sample = 1000 or cb = 4000.
        if (pmmt->wType == TIME_SAMPLES) {
            pmmt->u.sample = static_cast<DWORD>(frames);
        } else {
            pmmt->wType = TIME_BYTES;
            pmmt->u.cb = static_cast<DWORD>(frames * device.blockAlign());
        }
        return static_cast<MMRESULT>(MMSYSERR_NOERROR);
    });
}

MMRESULT waveInGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText) {
    return waveOutGetErrorTextA(mmrError, pszText, cchText);
}
