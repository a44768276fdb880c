// One open waveform-audio output device: its block queue and the thread
// that plays the blocks and reports them to the callback.
#pragma once

#include "interrupt.h"
#include "pacer.h"
#include "pcm_sink.h"

#include <winport/mmsystem.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace winport {

struct DeviceCallback {
  LPWAVECALLBACK function = nullptr;  // null: no notifications
  DWORD_PTR instance = 0;
};

class WaveDevice {
 public:
  WaveDevice(std::unique_ptr<PcmSink> sink, const WAVEFORMATEX& format, DeviceCallback callback);
  ~WaveDevice();
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;

  HWAVEOUT handle() { return reinterpret_cast<HWAVEOUT>(this); }

  // Starts the device thread, which reports WOM_OPEN first.
  void start();

  MMRESULT prepare(WAVEHDR* header);
  MMRESULT unprepare(WAVEHDR* header);
  MMRESULT write(WAVEHDR* header);
  // Returns every queued block as done; returns after their WOM_DONE.
  MMRESULT reset();
  // WAVERR_STILLPLAYING while blocks are queued; otherwise the device takes
  // no more calls and close() must follow.
  MMRESULT beginClose();
  // Plays out, reports WOM_CLOSE and joins the thread.
  void close();

  bool onDeviceThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void run();
  // Plays the block at the front of the queue; an error when the device is
  // gone.
  MMRESULT playFront(WAVEHDR* header);
  // Marks the headers done and reports them, in order, without the lock.
  void finish(std::unique_lock<std::mutex>& lock, std::vector<WAVEHDR*> done);
  std::vector<WAVEHDR*> takeQueue();
  void notify(UINT message, DWORD_PTR param1);

  std::unique_ptr<PcmSink> sink_;
  const DeviceCallback callback_;
  Pacer pacer_;
  Interrupt stop_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;       // work for the device thread
  std::condition_variable resetDone_;  // a reset has been served
  std::deque<WAVEHDR*> queue_;         // the front one is playing
  unsigned long resetsRequested_ = 0;
  unsigned long resetsServed_ = 0;
  bool closing_ = false;
  MMRESULT failure_ = MMSYSERR_NOERROR;  // set when the device went away
};

}  // namespace winport
