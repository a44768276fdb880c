// One open waveform-audio output device: its block queue and the thread
// that plays the blocks and reports them to the callback.
#pragma once

#include <winport/mmsystem.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interrupt.h"
#include "pacer.h"
#include "pcm_sink.h"

namespace winport {

struct DeviceCallback {
    LPWAVECALLBACK function = nullptr;  // null: no notifications
    DWORD_PTR instance = 0;
};

// The device thread keeps the device alive (it holds a shared pointer to
// it), so a thread that is stuck inside ALSA can be left behind: when its
// call finally returns it finds the device given up, touches no block and
// makes no callback, and frees the device as it ends.
class WaveDevice : public std::enable_shared_from_this<WaveDevice> {
public:
    // How long reset and close wait for the device thread before they give
    // it up.
    static constexpr std::chrono::milliseconds kResetWait{600};
    static constexpr std::chrono::milliseconds kCloseWait{750};

    WaveDevice(std::unique_ptr<PcmSink> sink, const WAVEFORMATEX& format, DeviceCallback callback);
    ~WaveDevice();
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;

    HWAVEOUT handle() { return reinterpret_cast<HWAVEOUT>(this); }

    // Starts the device thread, which reports WOM_OPEN first. The device
    // must be owned by a shared pointer.
    void start();

    MMRESULT prepare(WAVEHDR* header);
    MMRESULT unprepare(WAVEHDR* header);
    MMRESULT write(WAVEHDR* header);
    // Returns every queued block as done; returns after their WOM_DONE.
    MMRESULT reset();
    // Stops playing at once (what the sink holds is dropped) and plays no
    // further block until restart(); the position stands still meanwhile.
    // Returns once the device thread has stopped.
    MMRESULT pause();
    MMRESULT restart();
    // What the listener has heard since the open or the last reset, in bytes:
    // the sink's own clock, else the pacer's (and, for an unpaced sink,
    // what it has taken). Never runs backwards between resets.
    MMRESULT position(uint64_t& bytes);
    WORD blockAlign() const { return blockAlign_; }
    // WAVERR_STILLPLAYING while blocks are queued; otherwise the device takes
    // no more calls and close() must follow.
    MMRESULT beginClose();
    // Plays out, reports WOM_CLOSE and joins the thread, or leaves it behind
    // when it does not end in time.
    void close();

    bool onDeviceThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();
    // Plays the block at the front of the queue from a copy of its bytes,
    // without the lock; an error when the device is gone.
    MMRESULT playFront(std::unique_lock<std::mutex>& lock, const WAVEHDR* header);
    void serveReset(std::unique_lock<std::mutex>& lock);
    void servePause(std::unique_lock<std::mutex>& lock);
    // The position now: heard before the last pause, plus since.
    uint64_t playedLocked(Pacer::Clock::time_point now);
    // The device is gone: every block comes back, later writes fail.
    void fail(std::unique_lock<std::mutex>& lock, MMRESULT result);
    // Lets the sink play out and releases it, on the device thread.
    void releaseSink(bool playOut);
    // Marks the headers done and reports them, in order, without the lock.
    void finish(std::unique_lock<std::mutex>& lock, std::vector<WAVEHDR*> done);
    std::vector<WAVEHDR*> takeQueue();
    void notify(UINT message, DWORD_PTR param1);

    std::unique_ptr<PcmSink> sink_;
    const DeviceCallback callback_;
    Interrupt stop_;
    std::thread thread_;
    std::vector<uint8_t> playing_;  // the bytes of the block the sink plays
    const WORD blockAlign_;

    std::mutex mutex_;
    std::condition_variable wake_;       // work for the device thread
    std::condition_variable resetDone_;  // a reset has been served
    std::condition_variable ending_;     // the thread reached its end
    Pacer pacer_;
    uint64_t unpacedBytes_ = 0;    // played by a sink that takes blocks at once
    uint64_t position_ = 0;        // the last position reported
    uint64_t positionBase_ = 0;    // heard before the last pause, since the open or reset
    bool paused_ = false;          // by pause(), until restart()
    bool pauseRequested_ = false;  // for the device thread to serve
    std::deque<WAVEHDR*> queue_;   // the front one is playing
    unsigned long resetsRequested_ = 0;
    unsigned long resetsServed_ = 0;
    bool closing_ = false;
    MMRESULT failure_ = MMSYSERR_NOERROR;  // set when the device went away
    bool stuck_ = false;                   // the thread did not answer a reset in time
    bool abandoned_ = false;               // close() gave up waiting: no more callbacks
    bool closeReported_ = false;           // the thread is past the sink, reporting WOM_CLOSE
    int callbacksRunning_ = 0;             // WOM_DONE reports in progress, without the lock
    bool ended_ = false;
};

}  // namespace winport
