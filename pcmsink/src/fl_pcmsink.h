#pragma once
// The playback engine behind orxa::AudioPlayer: the format, the queue side
// (WaveIO), the device side (CWaveOut) and the fill thread that cuts queued
// packets into device blocks and keeps the device fed with silence when
// nothing waits.

#include <atomic>
#include <cstdint>
#include <thread>

#include "added_silence.h"
#include "wave_io.h"
#include "wave_out.h"

namespace orxa {

class FLPcmsink {
public:
    static constexpr int kBlockSize = 4096;
    static constexpr int kBlockCount = 5;
    static constexpr int kMaxQueuedPackets = 3;
    static constexpr int kMaxWaitMillis = 900;

    FLPcmsink() = default;
    ~FLPcmsink();
    FLPcmsink(const FLPcmsink&) = delete;
    FLPcmsink& operator=(const FLPcmsink&) = delete;

    bool play(int channels, int samplerate, int bytesPerSample);
    void stop();
    bool write_pcm(const char* data, int len, bool block);
    void set_silence(bool on) { silence = on; }
    int wait_for_next(int millisec);
    int cached_bytes() const;
    int cached_millisec() const;
    int64_t played_bytes() const;
    int64_t played_written_bytes() const;

    // The current or last playback's two halves, for inspection.
    const WaveIO* wave_io() const { return io; }
    const CWaveOut* wave_out() const { return out; }
    bool fill_thread_running() const { return fill_thread != nullptr; }

private:
    void thread_start_filldata();
    void filldata();
    // Where the device breaks or memory runs out during start-up.
    void fail_start();

    WaveIO* io = nullptr;
    CWaveOut* out = nullptr;
    bool silence = false;
    std::atomic<bool> running{false};
    std::thread* fill_thread = nullptr;
    // The silence the fill thread adds, within what the device plays.
    mutable AddedSilence added_silence;
    int32_t channels = 0;
    int32_t samplerate = 0;
    int32_t bytesPerSample = 0;
    int32_t bytesPerSecond = 0;
    // write_pcm calls in progress: the destructor may run on another thread
    // while a writer is being released by stop, and must not free the queue
    // under it.
    std::atomic<int> active_writers_{0};
};

}  // namespace orxa
