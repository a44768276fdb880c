// What the waveOut and waveIn entry points share: the table of open
// handles, the check of a block header, and the guard that keeps every
// exception inside the library.
#pragma once

#include <winport/mmsystem.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace winport {

// Handles are looked up here so that a stale or made-up handle gives
// MMSYSERR_INVALHANDLE, and a call racing with the close keeps its device
// alive until it returns.
template <typename Handle, typename Device>
class HandleTable {
public:
    std::shared_ptr<Device> lookup(Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = devices_.find(handle);
        return found == devices_.end() ? nullptr : found->second;
    }
    void add(Handle handle, std::shared_ptr<Device> device) {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_[handle] = std::move(device);
    }
    void remove(Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.erase(handle);
    }

private:
    std::mutex mutex_;
    std::map<Handle, std::shared_ptr<Device>> devices_;  // guarded by mutex_
};

// The checks of waveOutOpen and waveInOpen before a device is looked at:
// CALLBACK_NULL or CALLBACK_FUNCTION (with a function), WAVE_FORMAT_QUERY,
// a format and, unless querying, somewhere to put the handle.
inline MMRESULT checkOpenArguments(const void* handleOut, LPCWAVEFORMATEX pwfx,
                                   DWORD_PTR dwCallback, DWORD fdwOpen) {
    if (fdwOpen & ~static_cast<DWORD>(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY)) {
        return MMSYSERR_INVALFLAG;
    }
    const DWORD callbackType = fdwOpen & CALLBACK_TYPEMASK;
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION) {
        return MMSYSERR_NOTSUPPORTED;
    }
    const bool query = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
    if (pwfx == nullptr || (handleOut == nullptr && !query) ||
        (callbackType == CALLBACK_FUNCTION && dwCallback == 0)) {
        return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

inline MMRESULT checkHeader(LPWAVEHDR pwh, UINT cbwh) {
    if (pwh == nullptr || cbwh < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (pwh->lpData == nullptr && pwh->dwBufferLength > 0) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// Runs a call on a live device of the table; no exception leaves the library.
template <typename Handle, typename Device, typename Call>
MMRESULT withDevice(HandleTable<Handle, Device>& table, Handle handle, Call call) {
    try {
        std::shared_ptr<Device> device = table.lookup(handle);
        if (!device) return MMSYSERR_INVALHANDLE;
        return call(*device);
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

}  // namespace winport
