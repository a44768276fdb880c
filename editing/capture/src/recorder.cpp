/*
 * Records 16-bit PCM through the waveIn API into a WAV file, or only meters it. The device's
 * callback queues each filled buffer with its arrival time; a writer thread takes it off the
 * queue, reads the device position, writes and meters the sound, then gives the buffer back. A
 * mutex guards the queue and the stop state, while atomics carry progress and peaks to the caller.
 * Stopping lets the writer drain the queue before the device is closed and the take is summed up.
 */
#include "capture/recorder.h"

#include <winport/api.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "frame_clock.h"
#include "wav_writer.h"

namespace orxc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBufferMillis = 50;
constexpr int kBufferCount = 40;  // two seconds of slack for a slow disk

// The text starts zeroed, so it is still a valid string if the lookup fills in nothing.
std::string deviceError(const char* what, MMRESULT code) {
    char text[MAXERRORLENGTH] = {};
    waveInGetErrorTextA(code, text, sizeof(text));
    return std::string(what) + ": " + text;
}

std::string seconds(int64_t frames, int rate) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(frames) / rate);
    return text;
}

// The time is taken in the callback, so waiting in the queue behind a slow write does not count as
// input latency.
struct Arrival {
    WAVEHDR* header;
    Clock::time_point at;
};

}  // namespace

// The device and the writer thread hold raw pointers into this object, so it must stay at one
// address, and the buffers must not be resized, until the thread is joined and the device closed.
struct Recorder::Session {
    RecordOptions options;
    HWAVEIN device = nullptr;
    std::vector<std::vector<uint8_t>> memory;
    std::vector<WAVEHDR> headers;
    WavWriter wav;
    FrameClock clock{48000};
    std::thread writer;
    Clock::time_point startRequested{}, startAcknowledged{};
    std::atomic<bool> recording{false};
    std::atomic<int64_t> frames{0};
    std::atomic<float> peak[2] = {{0.f}, {0.f}};

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Arrival> returned;  // guarded by mutex: buffers back from the device
    bool finishing = false;        // guarded by mutex: hand no buffer back
    std::string stopReason;        // guarded by mutex
    // Written by the recording thread only, read after it is joined.
    std::vector<std::chrono::microseconds> latencies;
    // Counts every frame the device returned, including those that are not written.
    uint64_t delivered = 0;

    static void CALLBACK onDevice(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR) {
        // Opening and closing the device also call this; only WIM_DATA carries a buffer in param1.
        if (message != WIM_DATA) return;
        auto* self = reinterpret_cast<Session*>(instance);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->returned.push_back(Arrival{reinterpret_cast<WAVEHDR*>(param1), Clock::now()});
        self->arrived.notify_one();
    }

    // Takes the mutex itself, so the caller must not hold it. The first reason is kept. The device
    // stays open until stop() is called.
    void stopBecause(const std::string& why) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopReason.empty()) {
            stopReason = "The take was stopped: " + why + ". The " +
                         seconds(wav.frames(), options.sampleRate) +
                         " s recorded until then were kept.";
        }
        recording = false;
    }

    void measurePeaks(const WAVEHDR& header) {
        const auto* samples = reinterpret_cast<const int16_t*>(header.lpData);
        const std::size_t count = header.dwBytesRecorded / sizeof(int16_t);
        const int channels = options.channels;
        int loud[2] = {0, 0};
        for (std::size_t i = 0; i < count; ++i) {
            const int c = channels == 1 ? 0 : static_cast<int>(i % 2);
            // Widening to int first lets -32768 become 32768; the level is then capped at 1.
            loud[c] = std::max(loud[c], std::abs(static_cast<int>(samples[i])));
        }
        if (channels == 1) loud[1] = loud[0];
        for (int c = 0; c < 2; ++c) {
            const float level = std::min(1.f, static_cast<float>(loud[c]) / 32767.f);
            float seen = peak[c].load();
            // Only ever raises the stored peak. A failed exchange reloads `seen`, so the loop ends
            // once another value is at least as loud or this one is stored.
            while (level > seen && !peak[c].compare_exchange_weak(seen, level)) {
            }
        }
    }

    // Where the device stands now: a reading for the frame clock.
    void readPosition() {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (waveInGetPosition(device, &time, sizeof(time)) == MMSYSERR_NOERROR) {
            // The clock is read after the position, as the bound in observe() requires.
            clock.observe(time.u.sample, Clock::now());
        }
    }

    void keep(const Arrival& arrival) {
        WAVEHDR& header = *arrival.header;
        const uint32_t blockAlign = static_cast<uint32_t>(options.channels) * 2;
        delivered += header.dwBytesRecorded / blockAlign;
        // The time is that of the buffer's end. With frame 0 at 0 ms and 4800 frames delivered at
        // 48000 Hz, that is 100 ms; an arrival at 103 ms gives a latency of 3 ms.
        if (auto captured = clock.frameAt(delivered)) {
            latencies.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(arrival.at - *captured));
        }
        if (header.dwBytesRecorded == 0 || !recording) return;
        if (options.levelOnly()) {
            measurePeaks(header);
            return;
        }
        // Checked before writing, in 64 bits, so the sum cannot wrap and a buffer that would pass
        // the limit is left out whole.
        if ((static_cast<uint64_t>(wav.frames()) * blockAlign + header.dwBytesRecorded) >
            WavWriter::kMaxDataBytes) {
            stopBecause("it reached the 4 GB a WAV file can hold");
            return;
        }
        const std::string failure =
            wav.append(reinterpret_cast<const uint8_t*>(header.lpData), header.dwBytesRecorded);
        // Updated before the failure check, so the count follows the writer even when an append
        // fails.
        frames = wav.frames();
        if (!failure.empty()) {
            stopBecause(wav.lastError() == ENOSPC ? "the disk is full (" + failure + ")"
                                                  : "the file cannot be written (" + failure + ")");
            return;
        }
        measurePeaks(header);
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            arrived.wait(lock, [this] { return !returned.empty() || finishing; });
            // An empty queue here means finishing is set, so buffers already queued are handled
            // before the thread ends.
            if (returned.empty()) break;
            Arrival arrival = returned.front();
            returned.pop_front();
            // The file and device calls run unlocked, so the callback can queue further buffers
            // meanwhile.
            lock.unlock();
            readPosition();
            keep(arrival);
            lock.lock();
            // Once the take ends, buffers are no longer handed back, but the loop keeps draining
            // those that arrive.
            if (finishing || !recording) continue;
            lock.unlock();
            const MMRESULT result = waveInAddBuffer(device, arrival.header, sizeof(WAVEHDR));
            if (result != MMSYSERR_NOERROR) {
                stopBecause(result == MMSYSERR_NODRIVER
                                ? "the input device went away"
                                : deviceError("the input device failed", result));
            }
            lock.lock();
        }
    }
};

Recorder::Recorder() = default;

Recorder::~Recorder() {
    if (session_) stop();
}

Status Recorder::start(const RecordOptions& options) {
    if (session_) return Status::failure("A take is being recorded already.");
    if (options.channels < 1 || options.channels > 2 || options.sampleRate < 8000 ||
        options.sampleRate > 192000) {
        return Status::failure("A take is mono or stereo, at 8 to 192 kHz.");
    }
    auto session = std::make_unique<Session>();
    session->options = options;
    session->clock = FrameClock(options.sampleRate);
    if (!options.levelOnly()) {
        const std::string created =
            session->wav.create(options.path, options.sampleRate, options.channels);
        if (!created.empty()) return Status::failure("Cannot create the take's file " + created);
    }

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(options.channels);
    format.nSamplesPerSec = static_cast<DWORD>(options.sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(options.channels * 2);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    MMRESULT result = waveInOpen(&session->device, options.device, &format,
                                 reinterpret_cast<DWORD_PTR>(&Session::onDevice),
                                 reinterpret_cast<DWORD_PTR>(session.get()), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        // The file is closed before it is removed, so a device that will not open leaves no empty
        // take behind.
        session->wav.finish();
        if (!options.levelOnly()) std::remove(options.path.c_str());
        return Status::failure(deviceError("The input device cannot record", result));
    }
    // At 48000 Hz mono this is 2400 frames of 2 bytes, 4800 bytes a buffer.
    const std::size_t bytes =
        static_cast<std::size_t>(options.sampleRate) * kBufferMillis / 1000 * format.nBlockAlign;
    session->memory.assign(kBufferCount, std::vector<uint8_t>(bytes));
    session->headers.assign(kBufferCount, WAVEHDR{});
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& header = session->headers[i];
        header.lpData = reinterpret_cast<LPSTR>(session->memory[i].data());
        header.dwBufferLength = static_cast<DWORD>(bytes);
        waveInPrepareHeader(session->device, &header, sizeof(WAVEHDR));
        waveInAddBuffer(session->device, &header, sizeof(WAVEHDR));
    }
    // Set before the thread and the device start; otherwise the first buffers would be dropped and
    // not handed back.
    session->recording = true;
    Session* raw = session.get();
    session->writer = std::thread([raw] { raw->run(); });
    session_ = std::move(session);
    session_->startRequested = Clock::now();
    result = waveInStart(session_->device);
    session_->startAcknowledged = Clock::now();
    if (result != MMSYSERR_NOERROR) {
        // stop() joins the writer and closes the device and the file, so the file can then be
        // removed.
        Take failed = stop();
        if (!failed.path.empty()) std::remove(failed.path.c_str());
        return Status::failure(deviceError("The input device cannot record", result));
    }
    return Status::success();
}

Take Recorder::stop() {
    Take take;
    if (!session_) return take;
    Session& s = *session_;
    // Everything captured before this call comes back, then nothing goes out.
    waveInStop(s.device);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Set after waveInStop(), so the writer does not quit before the last buffer is queued.
        s.finishing = true;
        s.arrived.notify_one();
    }
    s.writer.join();
    // Returns the buffers still with the device, so they can be unprepared. Its callbacks take the
    // mutex, so it must not be held here.
    waveInReset(s.device);
    for (WAVEHDR& header : s.headers) waveInUnprepareHeader(s.device, &header, sizeof(WAVEHDR));
    waveInClose(s.device);

    const std::string closed = s.wav.finish();
    take.path = s.options.path;
    take.sampleRate = s.options.sampleRate;
    take.channels = s.options.channels;
    take.frames = s.wav.frames();
    take.startRequested = s.startRequested;
    take.startAcknowledged = s.startAcknowledged;
    // Without any usable position reading, the moment the start call returned stands in.
    take.firstFrameAt = s.clock.firstFrameAt().value_or(s.startAcknowledged);
    if (!s.latencies.empty()) {
        std::chrono::microseconds sum{0};
        for (auto l : s.latencies) {
            sum += l;
            take.maxLatency = std::max(take.maxLatency, l);
        }
        take.latency = sum / static_cast<long>(s.latencies.size());
    }
    // Needs no lock, as the writer has been joined. A reason it left wins over an error on closing
    // the file.
    take.stopReason = s.stopReason;
    if (take.stopReason.empty() && !closed.empty()) {
        take.stopReason = "The take's file could not be completed (" + closed + ").";
    }
    session_.reset();
    return take;
}

bool Recorder::recording() const { return session_ && session_->recording; }

int64_t Recorder::framesWritten() const { return session_ ? session_->frames.load() : 0; }

void Recorder::takePeaks(float& left, float& right) {
    left = right = 0.f;
    if (!session_) return;
    // Reading and clearing in one step loses no peak raised in between.
    left = session_->peak[0].exchange(0.f);
    right = session_->peak[1].exchange(0.f);
}

}  // namespace orxc
