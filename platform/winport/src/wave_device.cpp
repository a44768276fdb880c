#include "wave_device.h"

#include <algorithm>

#include "broken_pipe.h"
#include "notes.h"

namespace winport {

constexpr std::chrono::milliseconds WaveDevice::kResetWait;
constexpr std::chrono::milliseconds WaveDevice::kCloseWait;

WaveDevice::WaveDevice(std::unique_ptr<PcmSink> sink, const WAVEFORMATEX& format,
                       DeviceCallback callback)
    : sink_(std::move(sink)),
      callback_(callback),
      blockAlign_(format.nBlockAlign),
      pacer_(format.nAvgBytesPerSec) {}

// The thread owns the device while it runs, so only a thread that was left
// behind can still be attached here, and then this runs on it.
WaveDevice::~WaveDevice() {
    if (thread_.joinable()) thread_.detach();
}

void WaveDevice::start() {
    std::shared_ptr<WaveDevice> self = shared_from_this();
    thread_ = std::thread([self] { self->run(); });
}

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
    if (stuck_) return MMSYSERR_NOERROR;  // given up before: nothing is queued
    unsigned long ticket = ++resetsRequested_;
    stop_.request();
    wake_.notify_one();
    if (resetDone_.wait_for(lock, kResetWait, [&] { return resetsServed_ >= ticket; })) {
        return MMSYSERR_NOERROR;
    }
    // The thread is inside a sink call that the stop request cannot cut
    // short. Give the device up and hand the blocks back from here; the
    // thread touches none of them when its call returns.
    note("the device stopped taking data; given up");
    stuck_ = true;
    if (failure_ == MMSYSERR_NOERROR) failure_ = MMSYSERR_NODRIVER;
    finish(lock, takeQueue());
    resetsServed_ = resetsRequested_;
    resetDone_.notify_all();
    return MMSYSERR_NOERROR;
}

uint64_t WaveDevice::playedLocked(Pacer::Clock::time_point now) {
    if (paused_) return positionBase_;
    uint64_t played = 0;
    if (!sink_ || !sink_->playedBytes(played)) played = unpacedBytes_ + pacer_.played(now);
    return positionBase_ + played;
}

MMRESULT WaveDevice::position(uint64_t& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;
    position_ = std::max(position_, playedLocked(Pacer::Clock::now()));
    bytes = position_;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::pause() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;
    if (stuck_ || paused_) return MMSYSERR_NOERROR;
    // A file or null PCM cannot take back what it took: it cannot stop
    // sooner than it has played that, as a pause promises.
    if (sink_ && sink_->heardWhenTaken()) return MMSYSERR_NOTSUPPORTED;
    pauseRequested_ = true;
    stop_.request();  // out of the pacing sleep of the block playing now
    wake_.notify_one();
    if (resetDone_.wait_for(lock, kResetWait, [&] { return paused_ || stuck_ || ended_; }))
        return MMSYSERR_NOERROR;
    pauseRequested_ = false;
    return MMSYSERR_NODRIVER;
}

MMRESULT WaveDevice::restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;
    paused_ = false;
    wake_.notify_one();
    return MMSYSERR_NOERROR;
}

void WaveDevice::servePause(std::unique_lock<std::mutex>& lock) {
    pauseRequested_ = false;
    stop_.clear();
    // One moment for both: the position stops where the listener stops hearing.
    const auto now = Pacer::Clock::now();
    positionBase_ = playedLocked(now);
    position_ = std::max(position_, positionBase_);
    lock.unlock();
    sink_->discard(now);
    lock.lock();
    pacer_.restart();
    unpacedBytes_ = 0;
    paused_ = true;
    resetDone_.notify_all();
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
    std::unique_lock<std::mutex> lock(mutex_);
    const auto wait = stuck_ ? std::chrono::milliseconds(0) : kCloseWait;
    if (ending_.wait_for(lock, wait, [this] { return ended_ || closeReported_; })) {
        // At most WOM_CLOSE is left to report.
        ending_.wait(lock, [this] { return ended_; });
        lock.unlock();
        thread_.join();
        return;
    }
    // Leave the thread behind, but not in the middle of a callback: once
    // this returns the caller may free what the callback uses.
    ending_.wait(lock, [this] { return callbacksRunning_ == 0 || ended_; });
    abandoned_ = true;
    lock.unlock();
    thread_.detach();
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
    if (abandoned_ || done.empty()) return;
    ++callbacksRunning_;
    lock.unlock();
    for (WAVEHDR* header : done) notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    lock.lock();
    --callbacksRunning_;
    ending_.notify_all();
}

MMRESULT WaveDevice::playFront(std::unique_lock<std::mutex>& lock, const WAVEHDR* header) {
    // The sink plays from the device's own copy: a thread that is left
    // behind inside the sink must not read the caller's block.
    playing_.assign(header->lpData, header->lpData + header->dwBufferLength);
    // A sink that counts what it takes may take only part of the block when
    // a stop cuts it short: the clock counts that part alone.
    uint64_t takenBefore = 0;
    const bool counts = sink_->takenBytes(takenBefore);
    lock.unlock();
    MMRESULT result = sink_->play(playing_.data(), playing_.size(), stop_);
    lock.lock();
    if (result != MMSYSERR_NOERROR || stuck_) return result;
    uint64_t taken = playing_.size();
    uint64_t takenAfter = 0;
    if (counts && sink_->takenBytes(takenAfter) && takenAfter >= takenBefore)
        taken = takenAfter - takenBefore;
    const double speed = sink_->pacingSpeed();
    const auto now = Pacer::Clock::now();
    if (speed <= 0) {
        unpacedBytes_ += taken;
        lock.unlock();
        sink_->heardFrom(now);
        lock.lock();
        return MMSYSERR_NOERROR;
    }
    // Paced blocks are heard back to back: this one after those before it,
    // or now when the device has run dry.
    const auto heardFrom = pacer_.nextStart(now);
    const auto until = pacer_.add(taken, speed, now) - sink_->pacingLead();
    lock.unlock();
    sink_->heardFrom(heardFrom);
    stop_.sleepUntil(until);
    lock.lock();
    return MMSYSERR_NOERROR;
}

void WaveDevice::serveReset(std::unique_lock<std::mutex>& lock) {
    const unsigned long ticket = resetsRequested_;
    stop_.clear();
    lock.unlock();
    sink_->discard(Pacer::Clock::now());
    lock.lock();
    pacer_.restart();
    unpacedBytes_ = 0;
    position_ = 0;
    positionBase_ = 0;
    finish(lock, takeQueue());
    resetsServed_ = std::max(resetsServed_, ticket);
    resetDone_.notify_all();
}

void WaveDevice::fail(std::unique_lock<std::mutex>& lock, MMRESULT result) {
    // Said before write() starts refusing, so that it comes before what the
    // caller reports about the refusal.
    const std::string cause = sink_->failureCause();
    if (!cause.empty()) note(cause);
    // Every block comes back so that nobody waits for them; write() refuses
    // new ones from now on.
    failure_ = result;
    finish(lock, takeQueue());
}

void WaveDevice::releaseSink(bool playOut) {
    if (playOut) {
        if (sink_->pacingSpeed() > 0) {
            Pacer::Clock::time_point end;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                end = pacer_.end();
            }
            stop_.sleepUntil(end);
        }
        sink_->drain();
    }
    std::unique_ptr<PcmSink> sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink = std::move(sink_);
    }
    sink.reset();  // closes the PCM, which may write: still on this thread
}

void WaveDevice::run() {
    // A write to a pipe whose reader has gone (a file PCM on a FIFO) must
    // fail with EPIPE and fail the device, not end the process; every ALSA
    // call that writes runs on this thread.
    blockBrokenPipeSignal();
    notify(WOM_OPEN, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return (!queue_.empty() && !paused_) || closing_ || resetsServed_ < resetsRequested_ ||
                   pauseRequested_;
        });
        if (resetsServed_ < resetsRequested_) {
            serveReset(lock);
            continue;
        }
        if (pauseRequested_) {
            servePause(lock);
            continue;
        }
        if (paused_ && !closing_) continue;
        if (queue_.empty()) break;  // closing, with everything played

        WAVEHDR* header = queue_.front();
        MMRESULT result = playFront(lock, header);
        if (stuck_) continue;  // given up meanwhile: the block went back without us
        if (resetsServed_ < resetsRequested_) continue;  // the reset returns this block too
        // A pause stopped the pacing: the block was taken, what the sink
        // still held of it is dropped as the pause is served.
        if (result != MMSYSERR_NOERROR) {
            fail(lock, result);
            continue;
        }
        queue_.pop_front();
        finish(lock, {header});
    }
    const bool healthy = failure_ == MMSYSERR_NOERROR;
    lock.unlock();
    releaseSink(healthy);
    lock.lock();
    if (!abandoned_) {
        closeReported_ = true;
        lock.unlock();
        notify(WOM_CLOSE, 0);
        lock.lock();
    }
    ended_ = true;
    ending_.notify_all();
}

}  // namespace winport
