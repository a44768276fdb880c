#pragma once
// Preview playback of one movie item: the sound feed (AudioFeed) plays the
// item's audio, and the audio that reaches the listener is the clock
// (PlaybackClock); a video thread asks the item for the frame of that clock's
// time whenever a new frame is due. Without a sound device, and at speeds
// other than 1x, the clock runs on the steady clock and the sound is quiet.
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

#include "audio_feed.h"
#include "frame_grid.h"
#include "playback_clock.h"

namespace orxa {
class PlayerItem2;
}  // namespace orxa

namespace trackdesk {

struct SyncStats {
    int frames = 0;  // frames delivered since start
    int meanLagMs = 0;
    int p90LagMs = 0;
    int maxLagMs = 0;
};

class PlaybackEngine {
public:
    PlaybackEngine(orxa::PlayerItem2* item, int durationMs, const FrameGrid& grid);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Runs from fromMs at `speed` times the normal pace (sound only at 1x).
    // The first start opens the sound device; when none opens playback is
    // silent from then on (silent() tells). onEnd runs once, on the video
    // thread, when the clock reaches the movie's end.
    void start(int fromMs, std::function<void()> onEnd, double speed = 1.0);
    // Stops the pictures and fades the sound out; returns the position.
    int stop();
    // The sound's volume, 0 … 1 (0 when muted).
    void setGain(double gain);
    // Whether playback goes on from the start at the end, without a stop: the
    // sound of the start is mixed ahead, after the end, and the clock runs on
    // (each lap's time starts lapStartMs_ later), so neither sound nor picture
    // waits at the wrap. onEnd does not run while it is on.
    void setLoop(bool on);

    // Whether playback faster than 1x shows the item's proxy (it must have
    // one): every frame is then a small keyframe, so none is dropped. Taken
    // at the next start.
    void setProxyActive(bool on) { proxyActive_ = on; }
    // Whether the playback under way shows pictures other than the paused
    // frame would be: the proxy's, or large pictures reduced for playback.
    bool showingReduced() const { return running_ && (fromProxy_ || reduced_); }

    bool running() const { return running_; }
    bool silent() const { return silent_ || (audio_ && audio_->broken()); }
    int positionMs();
    // Start time of the frame last handed to the item, -1 before the first.
    int shownFrameMs() const { return shownMs_; }
    // How many frames were handed to the item since start; the index of the last.
    int framesDelivered() const { return delivered_; }
    int lastFrameIndex() const { return lastIndex_; }
    // The index of the last frame the item has in place (its request
    // answered, its repaint queued), -1 before the first: what the next
    // paint shows.
    int frameInPlace() const { return *inPlace_; }
    // How far the audio clock had moved past the shown frame's start when the
    // frame was in place: at most one frame interval when the picture keeps up.
    SyncStats syncStats() const;
    const FrameGrid& grid() const { return grid_; }

private:
    void stopPictures();
    // Has the item show frame `index` (at t); false when playback stopped first.
    bool showFrame(int t, int index);
    void showVideo(std::function<void()> onEnd);
    bool waitFor(int ms);  // false when asked to stop
    int lapMs();           // the clock in this lap's movie time

    orxa::PlayerItem2* item_;
    const int durationMs_;
    const FrameGrid grid_;
    PlaybackClock clock_;

    std::unique_ptr<AudioFeed> audio_;
    bool audioTried_ = false;
    double gain_ = 1.0;
    std::atomic<bool> silent_{false};

    std::atomic<bool> running_{false};
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::thread videoThread_;

    std::atomic<bool> proxyActive_{false};
    std::atomic<bool> fromProxy_{false};
    std::atomic<bool> reduced_{false};
    std::atomic<bool> loop_{false};
    std::atomic<int> lapStartMs_{0};
    std::atomic<int> stoppedAt_{0};
    std::atomic<int> shownMs_{-1};
    std::atomic<int> delivered_{0};
    std::atomic<int> lastIndex_{-1};
    // Shared with the decoder's answers, which may come after the engine is gone.
    std::shared_ptr<std::atomic<int>> inPlace_ = std::make_shared<std::atomic<int>>(-1);
    mutable std::mutex statsMutex_;
    std::vector<int> lags_;
};

}  // namespace trackdesk
