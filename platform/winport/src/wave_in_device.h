// One open waveform-audio input device: its queue of buffers and the thread
// that fills them from the capture source and reports them to the callback.
#pragma once

#include <winport/mmsystem.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture_source.h"
#include "interrupt.h"

namespace winport {

struct InputCallback {
    LPWAVEINCALLBACK function = nullptr;  // null: no notifications
    DWORD_PTR instance = 0;
};

class WaveInDevice {
public:
    WaveInDevice(std::unique_ptr<CaptureSource> source, const WAVEFORMATEX& format,
                 InputCallback callback);
    ~WaveInDevice();
    WaveInDevice(const WaveInDevice&) = delete;
    WaveInDevice& operator=(const WaveInDevice&) = delete;

    HWAVEIN handle() { return reinterpret_cast<HWAVEIN>(this); }

    // Starts the device thread, which reports WIM_OPEN first.
    void open();

    MMRESULT prepare(WAVEHDR* header);
    MMRESULT unprepare(WAVEHDR* header);
    MMRESULT add(WAVEHDR* header);
    MMRESULT start();
    // Returns once what was captured before the stop is in the buffers and
    // the one being filled has come back (or no buffer is left to take it).
    MMRESULT stop();
    // Returns after every queued buffer has come back.
    MMRESULT reset();
    MMRESULT position(uint64_t& frames);
    WORD blockAlign() const { return blockAlign_; }
    // WAVERR_STILLPLAYING while buffers are queued; else reports WIM_CLOSE and
    // joins the thread.
    MMRESULT close();

    bool onDeviceThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();
    // Reads into the front buffer without the lock; false when the device
    // failed meanwhile.
    void fillFront(std::unique_lock<std::mutex>& lock);
    void serveReset(std::unique_lock<std::mutex>& lock);
    void fail(std::unique_lock<std::mutex>& lock, MMRESULT result, const std::string& cause);
    // Marks the buffers done and reports them, in order, without the lock.
    void finish(std::unique_lock<std::mutex>& lock, std::vector<WAVEHDR*> done);
    void notify(UINT message, DWORD_PTR param1);

    std::unique_ptr<CaptureSource> source_;
    const InputCallback callback_;
    const WORD blockAlign_;
    Interrupt interrupt_;  // cuts a waiting read short (stop, reset, close)
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;     // work for the device thread
    std::condition_variable settled_;  // a stop or reset has been served
    std::deque<WAVEHDR*> queue_;       // the front one is being filled
    bool started_ = false;
    bool draining_ = false;  // stopped: what was captured before still goes out
    unsigned long resetsRequested_ = 0;
    unsigned long resetsServed_ = 0;
    bool closing_ = false;
    MMRESULT failure_ = MMSYSERR_NOERROR;  // set when the device went away
};

}  // namespace winport
