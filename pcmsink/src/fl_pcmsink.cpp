#include "fl_pcmsink.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "diagnostic_line.h"

namespace orxa {

namespace {

// The format must also fit the device's format record (16-bit channel
// count, bits and frame size) and give a bytes-per-second figure that an
// int holds.
bool format_is_valid(int channels, int samplerate, int bytesPerSample) {
    if (!(channels > 0 && samplerate > 0 && bytesPerSample > 0)) return false;
    const int64_t frame = int64_t(channels) * bytesPerSample;
    return channels <= 0xFFFF && int64_t(bytesPerSample) * 8 <= 0xFFFF && frame <= 0xFFFF &&
           frame * samplerate <= INT_MAX;
}

class WriterScope {
public:
    explicit WriterScope(std::atomic<int>& count) : count_(count) { ++count_; }
    ~WriterScope() { --count_; }

private:
    std::atomic<int>& count_;
};

}  // namespace

FLPcmsink::~FLPcmsink() {
    stop();
    while (active_writers_.load() > 0) Sleep(1);
    delete out;
    delete io;
}

bool FLPcmsink::play(int channels_, int samplerate_, int bytesPerSample_) {
    if (!format_is_valid(channels_, samplerate_, bytesPerSample_)) return false;
    if (fill_thread) stop();
    delete out;
    out = nullptr;
    delete io;
    io = nullptr;

    channels = channels_;
    samplerate = samplerate_;
    bytesPerSample = bytesPerSample_;
    bytesPerSecond = channels * samplerate * bytesPerSample;

    try {
        out = new CWaveOut(kBlockSize, kBlockCount);
        io = new WaveIO();
    } catch (const std::bad_alloc&) {
        stderr_line(orxa::DiagnosticKind::Failure, "[audio wav] out of memory\n");
        delete out;
        out = nullptr;
        return false;
    }
    if (out->Open(samplerate, bytesPerSample * 8, channels) != 0) {
        fail_start();
        return false;
    }
    added_silence.clear();
    recent.clear(std::max<int>(kBlockSize * kBlockCount * 2,
                               int(int64_t(bytesPerSecond) * kRecentMillis / 1000)));
    running = true;
    try {
        thread_start_filldata();
    } catch (const std::system_error& e) {
        stderr_line(orxa::DiagnosticKind::Failure,
                    "[audio wav] cannot start the filldata thread: %s\n", e.what());
        running = false;
        fail_start();
        return false;
    }
    return true;
}

void FLPcmsink::fail_start() {
    io->queue.abort();
    out->CloseIfOpen();
}

void FLPcmsink::stop() {
    if (!io || !out) return;
    io->queue.abort();
    if (fill_thread) {
        running = false;
        // The fill thread may be waiting for a block that a stuck device
        // never gives back.
        out->CancelWrites();
        // Joining even when the flag was already down: destroying a joinable
        // thread would end the process.
        if (fill_thread->joinable()) fill_thread->join();
        delete fill_thread;
        fill_thread = nullptr;
    }
    out->CloseIfOpen();
}

bool FLPcmsink::write_pcm(const char* data, int len, bool block) {
    WriterScope scope(active_writers_);
    if (!io || io->queue.is_aborted()) return false;
    const bool muted = silence;
    // Bad input gets a clear refusal rather than a wild copy. Muted writes
    // never read data, so they need none.
    if (len < 0 || (len > 0 && !data && !muted)) return false;

    FLPacket pkt = io->pool.take(len);
    if (pkt.capacity < len) {  // the buffer could not grow
        io->pool.give(pkt);
        return false;
    }
    if (len > 0) {
        if (muted)
            memset(pkt.data, 0, len);
        else
            memcpy(pkt.data, data, len);
    }
    pkt.size = len;
    const int result =
        block ? io->queue.put_bounded(pkt, kMaxQueuedPackets, true) : io->queue.put(pkt);
    if (result == FLQ_OK) return true;
    io->pool.give(pkt);
    return false;
}

int FLPcmsink::cached_bytes() const { return io ? io->cached_bytes() : 0; }

// The device's own count: it starts at the open, and a closed device (after
// stop, or when the open failed) reports 0.
int64_t FLPcmsink::played_bytes() const { return out ? out->PlayedBytes() : 0; }

int64_t FLPcmsink::played_written_bytes() const {
    return out ? added_silence.callers_bytes(out->PlayedBytes()) : 0;
}

int FLPcmsink::cached_millisec() const {
    const int bytes = cached_bytes();
    if (bytes > 0 && bytesPerSecond > 0) return int(int64_t(bytes) * 1000 / bytesPerSecond);
    return 0;
}

int FLPcmsink::wait_for_next(int millisec) {
    const int cached = cached_millisec();
    if (cached < 2 * int64_t(millisec)) return cached;
    Sleep(DWORD(std::min<int64_t>(int64_t(cached) - millisec, kMaxWaitMillis)));
    return 0;
}

int64_t FLPcmsink::drop_queued(int fadeMillis) {
    if (!io || !out || !fill_thread || io->queue.is_aborted()) return -1;
    std::unique_lock<std::mutex> lock(drop_mutex_);
    const uint64_t ticket = ++drops_asked_;
    drop_fade_bytes_ = int(int64_t(std::max(fadeMillis, 0)) * bytesPerSecond / 1000);
    drop_asked_ = true;
    out->InterruptWrite();
    // The fill thread serves it after its current block, within a block's time.
    if (!drop_done_.wait_for(lock, std::chrono::seconds(2),
                             [&] { return drops_served_ >= ticket; }))
        return -1;
    return drop_result_;
}

// Fades `n` bytes of 16-bit PCM to silence (other formats: not at all, 0).
int FLPcmsink::fade_out(char* pcm, int n) const {
    const int align = std::max(1, channels * bytesPerSample);
    n = n / align * align;
    if (bytesPerSample != 2 || n <= 0) return 0;
    auto* samples = reinterpret_cast<int16_t*>(pcm);
    const int frames = n / align;
    for (int f = 0; f < frames; ++f) {
        const double gain = 1.0 - double(f + 1) / frames;
        for (int c = 0; c < channels; ++c) {
            int16_t& v = samples[f * channels + c];
            v = int16_t(v * gain);
        }
    }
    return n;
}

void FLPcmsink::serve_drop() {
    int fade_bytes;
    {
        std::lock_guard<std::mutex> lock(drop_mutex_);
        fade_bytes = drop_fade_bytes_;
        drop_asked_ = false;
    }
    std::unique_ptr<char[]> fade(new (std::nothrow) char[std::max(fade_bytes, 1)]);
    if (!fade) fade_bytes = 0;
    int64_t result = -1;
    int n = 0;
    // Stopped first, so the position is the byte heard last and the fade
    // goes on from exactly there; the queue and the device's blocks go.
    const bool paused = out->Pause();
    if (paused) {
        io->drop_all(nullptr, 0);
        const int64_t heard = out->PlayedBytes();
        n = fade_out(fade.get(), recent.copy_from(heard, fade.get(), fade_bytes));
        if (out->Reset(heard)) {
            recent.rewind(heard);
            result = added_silence.rewind(heard);
        }
    } else {
        // A device that cannot pause (a file) plays what it holds: the fade
        // follows its blocks, made of what was queued after them.
        out->ResumeWrites();
        n = fade_out(fade.get(), io->drop_all(fade.get(), fade_bytes));
        result = added_silence.rewind(recent.end());
    }
    if (result >= 0 && n > 0) {
        added_silence.handing(n, false);
        recent.add(fade.get(), n);
        if (out->Write(fade.get(), n)) result += n;
    }
    if (paused) out->Restart();
    {
        std::lock_guard<std::mutex> lock(drop_mutex_);
        drops_served_ = drops_asked_;
        drop_result_ = result;
    }
    drop_done_.notify_all();
}

void FLPcmsink::thread_start_filldata() {
    fill_thread = new std::thread(&FLPcmsink::filldata, this);
}

void FLPcmsink::filldata() {
    const int block_size = out->BlockSize();
    std::unique_ptr<char[]> staging(new (std::nothrow) char[block_size]);
    if (!staging) {
        stderr_line(orxa::DiagnosticKind::Failure, "[audio wav] out of memory\n");
        io->queue.abort();
    }
    while (staging && running.load()) {
        // The packet being cut stays in pending, counted by cached_bytes,
        // until the device has the bytes taken from it.
        const bool have_packet = io->pending_size() > 0 || io->refill_pending();
        int n = block_size;
        if (have_packet) {
            n = std::min(io->pending.size, block_size);
            if (n > 0) memcpy(staging.get(), io->pending.data, n);
        } else {
            // Nothing waits: keep the device fed so that it never runs dry.
            memset(staging.get(), 0, block_size);
        }

        added_silence.handing(n, !have_packet);
        recent.add(staging.get(), n);
        if (!out->Write(staging.get(), n)) {
            if (!io->queue.is_aborted()) io->queue.abort();
            break;
        }
        if (have_packet) io->consume_pending(n);
        // Between blocks: what is queued starts right after what the device has.
        if (drop_asked_.load()) serve_drop();
    }
    // A drop asked while the thread ended finds no one to serve it.
    {
        std::lock_guard<std::mutex> lock(drop_mutex_);
        drops_served_ = drops_asked_;
        drop_result_ = -1;
    }
    drop_done_.notify_all();
    stderr_line(orxa::DiagnosticKind::Event, "[audio wav] filldata thread stopped\n");
}

}  // namespace orxa
