#pragma once
// Preview playback of one movie item: a feeding thread mixes the item's audio
// period by period and keeps the sound device about kAheadMs ahead; the audio
// that reaches the loudspeaker is the clock (PlaybackClock), and a video thread
// asks the item for the frame of that clock's time whenever a new frame is due.
// Without a sound device the clock runs on the steady clock and nothing is mixed.
//
// Control (start, stop, destruction) belongs to one thread, the GUI thread;
// the queries may be called from any thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "playback_clock.h"

namespace orxa {
class AudioMixer;
class AudioPlayer;
class PlayerItem2;
}  // namespace orxa

namespace trackdesk {

// The preview's PCM layout. At 48 kHz one 64 ms period is exactly three of the
// sound sink's 4096-byte device blocks, so every block is full and the device
// latency stays constant.
struct AudioFormat {
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSample = 2;
    static constexpr int kPeriodMs = 64;
    static constexpr int kAheadMs = 3 * kPeriodMs;
    // What the sink keeps on the device: 5 blocks of 4096 bytes.
    static constexpr int kDeviceLatencyMs = 5 * 4096 * 1000 / (kRate * kChannels * kBytesPerSample);
};

// Frame arithmetic of a constant-rate movie.
struct FrameGrid {
    double fps = 25.0;
    int frameIndex(int ms) const;
    // The first whole millisecond inside frame `index`.
    int frameTime(int index) const;
    int intervalMs() const;
};

struct SyncStats {
    int frames = 0;   // frames delivered since start
    int meanLagMs = 0;
    int p90LagMs = 0;
    int maxLagMs = 0;
};

class PlaybackEngine {
public:
    PlaybackEngine(orxa::PlayerItem2* item, int durationMs, double fps);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Runs from fromMs. The first start opens the sound device; when none opens
    // playback is silent from then on (silent() tells). onEnd runs once, on the
    // video thread, when the clock reaches the movie's end.
    void start(int fromMs, std::function<void()> onEnd);
    // Stops both threads (the device keeps playing what it holds); returns the position.
    int stop();

    bool running() const { return running_; }
    bool silent() const { return silent_; }
    int positionMs();
    // Start time of the frame last handed to the item, -1 before the first.
    int shownFrameMs() const { return shownMs_; }
    // How many frames were handed to the item since start; the index of the last.
    int framesDelivered() const { return delivered_; }
    int lastFrameIndex() const { return lastIndex_; }
    // How far the audio clock had moved past the shown frame's start when the
    // frame was in place: at most one frame interval when the picture keeps up.
    SyncStats syncStats() const;
    const FrameGrid& grid() const { return grid_; }

private:
    bool openAudio();
    void feedAudio(int fromMs);
    void showVideo(std::function<void()> onEnd);
    bool waitFor(int ms);  // false when asked to stop

    orxa::PlayerItem2* item_;
    const int durationMs_;
    const FrameGrid grid_;
    PlaybackClock clock_;

    std::unique_ptr<orxa::AudioPlayer> player_;
    std::unique_ptr<orxa::AudioMixer> mixer_;
    bool audioTried_ = false;
    std::atomic<bool> silent_{false};

    std::atomic<bool> running_{false};
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::thread audioThread_;
    std::thread videoThread_;

    std::atomic<int> stoppedAt_{0};
    std::atomic<int> shownMs_{-1};
    std::atomic<int> delivered_{0};
    std::atomic<int> lastIndex_{-1};
    mutable std::mutex statsMutex_;
    std::vector<int> lags_;
};

}  // namespace trackdesk
