// Helpers shared by the waveOut tests: a callback that logs what the device
// reports, blocks with their own buffers, and formats.
#pragma once

#include <winport/mmsystem.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace winport_test {

inline WAVEFORMATEX pcmFormat(DWORD rate, WORD bits, WORD channels) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(bits * channels / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
}

struct Event {
    UINT message;
    DWORD_PTR param1;
    std::thread::id thread;
};

// Pass `&log` as the instance value and CallbackLog::proc as the callback.
class CallbackLog {
public:
    static void CALLBACK proc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR) {
        auto* log = reinterpret_cast<CallbackLog*>(instance);
        std::lock_guard<std::mutex> lock(log->mutex_);
        log->events_.push_back(Event{message, param1, std::this_thread::get_id()});
        log->changed_.notify_all();
    }

    DWORD_PTR instance() { return reinterpret_cast<DWORD_PTR>(this); }

    std::vector<Event> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    std::size_t count(UINT message) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const Event& e : events_) n += e.message == message;
        return n;
    }

    // Waits until at least n messages of the kind have arrived.
    bool waitFor(UINT message, std::size_t n,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            std::size_t seen = 0;
            for (const Event& e : events_) seen += e.message == message;
            return seen >= n;
        });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
};

// A block whose bytes count up from `seed`.
struct TestBlock {
    TestBlock(std::size_t size, uint8_t seed) : data(size) {
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i);
        header.lpData = reinterpret_cast<LPSTR>(data.data());
        header.dwBufferLength = static_cast<DWORD>(size);
    }
    TestBlock(const TestBlock&) = delete;
    TestBlock& operator=(const TestBlock&) = delete;

    std::vector<uint8_t> data;
    WAVEHDR header{};
};

// Prepares and writes a block; the result of the first failing call.
inline MMRESULT queueBlock(HWAVEOUT hwo, TestBlock& block) {
    MMRESULT result = waveOutPrepareHeader(hwo, &block.header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) return result;
    return waveOutWrite(hwo, &block.header, sizeof(WAVEHDR));
}

using Blocks = std::vector<std::unique_ptr<TestBlock>>;

// `count` blocks of `size` bytes, each with its own pattern.
inline Blocks makeBlocks(std::size_t count, std::size_t size) {
    Blocks blocks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(std::make_unique<TestBlock>(size, static_cast<uint8_t>(i * 13)));
    }
    return blocks;
}

// Queues every block; the first failure.
inline MMRESULT queueAll(HWAVEOUT hwo, Blocks& blocks) {
    for (auto& block : blocks) {
        MMRESULT result = queueBlock(hwo, *block);
        if (result != MMSYSERR_NOERROR) return result;
    }
    return MMSYSERR_NOERROR;
}

// Polls until the condition holds; false when the deadline passes first.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline MMRESULT openWithLog(HWAVEOUT* hwo, UINT device, const WAVEFORMATEX& format,
                            CallbackLog& log) {
    return waveOutOpen(hwo, device, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::proc),
                       log.instance(), CALLBACK_FUNCTION);
}

}  // namespace winport_test
