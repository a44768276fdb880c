#pragma once
// The playback engine behind orxa::AudioPlayer: the format, the queue side
// (WaveIO), the device side (CWaveOut) and the fill thread that cuts queued
// packets into device blocks and keeps the device fed with silence when
// nothing waits.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "added_silence.h"
#include "recent_bytes.h"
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
    // Stops the sound within a moment: drops what is queued here and on the
    // device, and plays instead fadeMillis of what was about to be heard,
    // fading out (16-bit PCM; other formats stop at once). Returns the
    // caller's bytes in the stream now (what played_written_bytes reaches
    // once the fade has played, and where the next write is heard), or -1
    // when not playing.
    int64_t drop_queued(int fadeMillis);

    // The current or last playback's two halves, for inspection.
    const WaveIO* wave_io() const { return io; }
    const CWaveOut* wave_out() const { return out; }
    bool fill_thread_running() const { return fill_thread != nullptr; }

private:
    void thread_start_filldata();
    void filldata();
    // Where the device breaks or memory runs out during start-up.
    void fail_start();
    // On the fill thread: the drop asked for, then its answer.
    void serve_drop();
    int fade_out(char* pcm, int n) const;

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
    // A drop asked of the fill thread, and its answer.
    std::mutex drop_mutex_;
    std::condition_variable drop_done_;
    std::atomic<bool> drop_asked_{false};
    int drop_fade_bytes_ = 0;    // guarded by drop_mutex_
    uint64_t drops_asked_ = 0;   // guarded by drop_mutex_
    uint64_t drops_served_ = 0;  // guarded by drop_mutex_
    int64_t drop_result_ = -1;   // guarded by drop_mutex_
    // Fill thread only: what it handed lately, for the fade of a drop. It
    // holds kRecentMillis, more than the device's blocks and a sound card's
    // buffer behind them.
    static constexpr int kRecentMillis = 2000;
    RecentBytes recent{kBlockSize};
};

}  // namespace orxa
