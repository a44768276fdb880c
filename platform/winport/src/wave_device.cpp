#include "wave_device.h"

namespace winport {

WaveDevice::WaveDevice(std::unique_ptr<PcmSink> sink, const WAVEFORMATEX& format,
                       DeviceCallback callback)
    : sink_(std::move(sink)), callback_(callback), pacer_(format.nAvgBytesPerSec) {}

WaveDevice::~WaveDevice() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    close();
  }
}

void WaveDevice::start() { thread_ = std::thread(&WaveDevice::run, this); }

MMRESULT WaveDevice::prepare(WAVEHDR* header) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::unprepare(WAVEHDR* header) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::write(WAVEHDR* header) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  if (failure_ != MMSYSERR_NOERROR) return failure_;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  MMRESULT accepted = sink_->acceptWrite();
  if (accepted != MMSYSERR_NOERROR) return accepted;
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
  queue_.push_back(header);
  wake_.notify_one();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::reset() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  unsigned long ticket = ++resetsRequested_;
  stop_.request();
  wake_.notify_one();
  resetDone_.wait(lock, [&] { return resetsServed_ >= ticket; });
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::beginClose() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  if (!queue_.empty()) return WAVERR_STILLPLAYING;
  closing_ = true;
  wake_.notify_one();
  return MMSYSERR_NOERROR;
}

void WaveDevice::close() {
  if (thread_.joinable()) thread_.join();
  sink_.reset();
}

void WaveDevice::notify(UINT message, DWORD_PTR param1) {
  if (callback_.function != nullptr) {
    callback_.function(handle(), message, callback_.instance, param1, 0);
  }
}

std::vector<WAVEHDR*> WaveDevice::takeQueue() {
  std::vector<WAVEHDR*> all(queue_.begin(), queue_.end());
  queue_.clear();
  return all;
}

void WaveDevice::finish(std::unique_lock<std::mutex>& lock, std::vector<WAVEHDR*> done) {
  for (WAVEHDR* header : done) {
    header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
  }
  lock.unlock();
  for (WAVEHDR* header : done) notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
  lock.lock();
}

MMRESULT WaveDevice::playFront(WAVEHDR* header) {
  const auto* data = reinterpret_cast<const uint8_t*>(header->lpData);
  MMRESULT result = sink_->play(data, header->dwBufferLength, stop_);
  if (result != MMSYSERR_NOERROR) return result;
  double speed = sink_->pacingSpeed();
  if (speed > 0) {
    auto now = Pacer::Clock::now();
    stop_.sleepUntil(pacer_.add(header->dwBufferLength, speed, now) - sink_->pacingLead());
  }
  return MMSYSERR_NOERROR;
}

void WaveDevice::run() {
  notify(WOM_OPEN, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      return !queue_.empty() || closing_ || resetsServed_ < resetsRequested_;
    });
    if (resetsServed_ < resetsRequested_) {
      unsigned long ticket = resetsRequested_;
      stop_.clear();
      lock.unlock();
      sink_->discard();
      pacer_.restart();
      lock.lock();
      finish(lock, takeQueue());
      resetsServed_ = ticket;
      resetDone_.notify_all();
      continue;
    }
    if (queue_.empty()) break;  // closing, with everything played

    WAVEHDR* header = queue_.front();
    lock.unlock();
    MMRESULT result = playFront(header);
    lock.lock();
    if (resetsServed_ < resetsRequested_) continue;  // the reset returns this block too
    if (result != MMSYSERR_NOERROR) {
      // The device is gone: give every block back so that nobody waits for
      // them; write() refuses new ones from now on.
      failure_ = result;
      finish(lock, takeQueue());
      continue;
    }
    queue_.pop_front();
    finish(lock, {header});
  }
  bool healthy = failure_ == MMSYSERR_NOERROR;
  lock.unlock();
  if (healthy) {
    if (sink_->pacingSpeed() > 0) stop_.sleepUntil(pacer_.end());
    sink_->drain();
  }
  notify(WOM_CLOSE, 0);
}

}  // namespace winport
