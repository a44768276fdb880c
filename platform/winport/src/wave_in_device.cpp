/*
 * Fills the caller's buffers with captured audio on one device thread and hands each back through
 * the callback. Calls from other threads change the queue and the flags under mutex_, then wake
 * that thread, and only it takes headers off the queue. It reads from the source and runs
 * callbacks without the lock, so state may have changed whenever it locks again. A request to
 * interrupt_ cuts a waiting read short, and settled_ tells stop and reset that they have been
 * served. open() must come first, and close() needs an empty queue.
 */
#include "wave_in_device.h"

#include <chrono>

#include "notes.h"
#include "wave_in_faults.h"

namespace winport {

namespace {

// How long waveInStop waits for what was captured before it to come out.
constexpr std::chrono::seconds kStopWait{2};

}  // namespace

WaveInDevice::WaveInDevice(std::unique_ptr<CaptureSource> source, const WAVEFORMATEX& format,
                           InputCallback callback)
    : source_(std::move(source)), callback_(callback), blockAlign_(format.nBlockAlign) {}

// Ends the thread when close() did not, since destroying a joinable std::thread terminates the
// process. After close(), or when open() could not start a thread, there is nothing to join.
WaveInDevice::~WaveInDevice() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        interrupt_.request();
        wake_.notify_one();
        thread_.join();
    }
}

void WaveInDevice::open() {
    thread_ = std::thread([this] { run(); });
}

MMRESULT WaveInDevice::prepare(WAVEHDR* header) {
    // The device thread rewrites the same dwFlags in finish(), so even this one bit is set under
    // the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::unprepare(WAVEHDR* header) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::add(WAVEHDR* header) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_ != MMSYSERR_NOERROR) return failure_;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    // The queue keeps the caller's pointer, so header and data must stay in place until WHDR_DONE
    // is set.
    queue_.push_back(header);
    wake_.notify_one();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_ != MMSYSERR_NOERROR) return failure_;
    if (started_) return MMSYSERR_NOERROR;
    MMRESULT result = source_->start();
    if (result != MMSYSERR_NOERROR) {
        const std::string cause = source_->failureCause();
        if (!cause.empty()) note("[wavein] " + cause);
        return result;
    }
    started_ = true;
    draining_ = false;
    // A stop with no buffer queued leaves its request standing, because the thread never woke to
    // clear it. Left set, it would cut the first read short.
    interrupt_.clear();
    wake_.notify_one();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_) return MMSYSERR_NOERROR;
    started_ = false;
    draining_ = true;
    source_->stop();
    interrupt_.request();
    wake_.notify_one();
    // An empty queue also ends the wait, as there is nowhere to put the remaining audio. A timeout
    // still returns success.
    settled_.wait_for(lock, kStopWait, [this] { return !draining_ || queue_.empty(); });
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::reset() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Each caller waits for its own number. If two threads request 1 and 2 before the device
    // thread wakes, one pass serves both.
    const unsigned long ticket = ++resetsRequested_;
    started_ = false;
    draining_ = false;
    interrupt_.request();
    wake_.notify_one();
    settled_.wait(lock, [&] { return resetsServed_ >= ticket; });
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::position(uint64_t& frames) {
    frames = source_->capturedFrames();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty()) return WAVERR_STILLPLAYING;
        closing_ = true;
        started_ = false;
    }
    interrupt_.request();
    wake_.notify_one();
    // Joined without the lock, which the thread needs to see closing_ and leave its loop.
    thread_.join();
    return MMSYSERR_NOERROR;
}

void WaveInDevice::notify(UINT message, DWORD_PTR param1) {
    if (callback_.function != nullptr) {
        callback_.function(handle(), message, callback_.instance, param1, 0);
    }
}

// Callers take the headers off queue_ first, because the callback may add the same header again.
// All flags change before the first callback runs.
void WaveInDevice::finish(std::unique_lock<std::mutex>& lock, std::vector<WAVEHDR*> done) {
    for (WAVEHDR* header : done) {
        header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
    }
    if (done.empty()) return;
    lock.unlock();
    for (WAVEHDR* header : done) notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(header));
    lock.lock();
}

void WaveInDevice::serveReset(std::unique_lock<std::mutex>& lock) {
    const unsigned long ticket = resetsRequested_;
    // Cleared before the lock is released, so a request made during this pass stays set for the
    // next one.
    interrupt_.clear();
    lock.unlock();
    source_->stop();
    source_->discard();
    lock.lock();
    std::vector<WAVEHDR*> all(queue_.begin(), queue_.end());
    queue_.clear();
    finish(lock, std::move(all));
    resetsServed_ = std::max(resetsServed_, ticket);
    settled_.notify_all();
}

void WaveInDevice::fail(std::unique_lock<std::mutex>& lock, MMRESULT result,
                        const std::string& cause) {
    note("[wavein] " + (cause.empty() ? std::string("the input device went away") : cause));
    // Set before the lock is released, so add() and start() refuse from here on and nothing can
    // join the queue being emptied.
    failure_ = result;
    started_ = false;
    draining_ = false;
    lock.unlock();
    source_->stop();
    lock.lock();
    // The buffer being filled keeps what it holds; every buffer comes back.
    std::vector<WAVEHDR*> all(queue_.begin(), queue_.end());
    queue_.clear();
    finish(lock, std::move(all));
    settled_.notify_all();
}

void WaveInDevice::fillFront(std::unique_lock<std::mutex>& lock) {
    WAVEHDR* header = queue_.front();
    // Only whole blocks are filled: 1001 bytes with a block of 4 give a capacity of 1000. With 600
    // already recorded, the room is 400.
    const std::size_t capacity = header->dwBufferLength - header->dwBufferLength % blockAlign_;
    uint8_t* at = reinterpret_cast<uint8_t*>(header->lpData) + header->dwBytesRecorded;
    const std::size_t room = capacity - std::min<std::size_t>(capacity, header->dwBytesRecorded);
    // The header stays at the front meanwhile: add() only appends, and removal happens on this
    // thread.
    lock.unlock();
    std::size_t got = 0;
    MMRESULT result = source_->read(at, room, interrupt_, got);
    const bool connected = admitCapturedBytes(got);
    got -= got % blockAlign_;
    lock.lock();
    if (resetsServed_ < resetsRequested_) return;  // the reset takes the buffer back
    header->dwBytesRecorded += static_cast<DWORD>(got);
    if (!connected) {
        fail(lock, MMSYSERR_NODRIVER, "the input device was disconnected");
        return;
    }
    if (result != MMSYSERR_NOERROR) {
        fail(lock, result, source_->failureCause());
        return;
    }
    // A buffer shorter than one block has capacity 0 and so counts as full at once.
    const bool full = header->dwBytesRecorded >= capacity;
    // Stopped and nothing more came: the stop's last buffer goes back as it is.
    const bool drained = draining_ && got == 0 && !interrupt_.requested();
    if (drained) draining_ = false;
    // A drained buffer that holds nothing stays queued for the next start or reset.
    if (full || (drained && header->dwBytesRecorded > 0)) {
        queue_.pop_front();
        finish(lock, {header});
    }
    if (drained) settled_.notify_all();
}

void WaveInDevice::run() {
    notify(WIM_OPEN, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return closing_ || resetsServed_ < resetsRequested_ ||
                   (!queue_.empty() && (started_ || draining_));
        });
        // Served before closing_ is looked at, so a thread waiting in reset() is released before
        // the loop ends.
        if (resetsServed_ < resetsRequested_) {
            serveReset(lock);
            continue;
        }
        if (closing_) break;
        // The stop's request has woken the read; the drain reads on.
        if (draining_) interrupt_.clear();
        fillFront(lock);
    }
    lock.unlock();
    notify(WIM_CLOSE, 0);
}

}  // namespace winport
