#include "playback_engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "reelview/player_item2.h"

namespace trackdesk {
namespace {

using Steady = PlaybackClock::Steady;

// Longest nap of a thread that waits for its next piece of work; short enough
// that a stalled clock or a stop request is noticed at once.
constexpr int kMaxNapMs = 40;
// How often a thread waiting for a picture looks whether playback stopped.
constexpr int kStopCheckMs = 10;
// How often the video thread looks whether the sound of a playback started.
constexpr int kSoundCheckMs = 2;
// Sync statistics cover the most recent few minutes of playback.
constexpr size_t kMaxLagSamples = 8192;

}  // namespace

PlaybackEngine::PlaybackEngine(orxa::PlayerItem2* item, int durationMs, const FrameGrid& grid)
    : item_(item), durationMs_(durationMs), grid_(grid) {}

PlaybackEngine::~PlaybackEngine() {
    stop();
    audio_.reset();
}

void PlaybackEngine::start(int fromMs, std::function<void()> onEnd, double speed) {
    // The sound goes on until play() below: a restart fades from the old
    // position straight into the new one, without silence in between.
    stopPictures();
    if (!audioTried_) {
        audioTried_ = true;
        audio_ = std::make_unique<AudioFeed>(item_, durationMs_, &clock_);
        if (audio_->open()) {
            audio_->setGain(gain_);
            audio_->setLoop(loop_);
        } else
            audio_.reset();
    }
    silent_ = !audio_ || audio_->broken();
    fromMs = std::clamp(fromMs, 0, std::max(0, durationMs_));
    if (!silent_ && speed == 1.0) {
        audio_->play(fromMs);  // restarts the clock on the heard sound
    } else {
        if (audio_) audio_->pause();
        clock_.start(fromMs, false, Steady::now(), speed);
    }
    fromProxy_ = proxyActive_ && speed != 1.0;
    reduced_ = !fromProxy_ && item_->reducesPlayback();
    stoppedAt_ = fromMs;
    lapStartMs_ = 0;
    shownMs_ = -1;
    delivered_ = 0;
    lastIndex_ = -1;
    *inPlace_ = -1;
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        lags_.clear();
    }
    running_ = true;
    videoThread_ = std::thread(&PlaybackEngine::showVideo, this, std::move(onEnd));
}

void PlaybackEngine::setGain(double gain) {
    gain_ = gain;
    if (audio_) audio_->setGain(gain);
}

void PlaybackEngine::setLoop(bool on) {
    loop_ = on;
    if (audio_) audio_->setLoop(on);
}

int PlaybackEngine::stop() {
    stopPictures();
    if (audio_) audio_->pause();
    return stoppedAt_;
}

void PlaybackEngine::stopPictures() {
    if (running_) stoppedAt_ = positionMs();
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        running_ = false;
    }
    wake_.notify_all();
    if (videoThread_.joinable()) videoThread_.join();
}

int PlaybackEngine::positionMs() {
    if (!running_) return stoppedAt_;
    return std::clamp(lapMs(), 0, std::max(0, durationMs_));
}

int PlaybackEngine::lapMs() { return clock_.read(Steady::now()) - lapStartMs_; }

bool PlaybackEngine::waitFor(int ms) {
    std::unique_lock<std::mutex> lock(waitMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_; });
    return running_;
}

void PlaybackEngine::showVideo(std::function<void()> onEnd) {
    // The first picture waits for its sound: shown at once, it would stand
    // still while the device's buffer fills, ahead of the sound by as much.
    while (running_ && clock_.waitingForSound())
        if (!waitFor(kSoundCheckMs)) return;
    while (running_) {
        const int t = lapMs();
        if (t >= durationMs_) {
            if (loop_ && durationMs_ > 0) {
                lapStartMs_ += durationMs_;
                lastIndex_ = -1;
                continue;
            }
            if (onEnd) onEnd();
            return;
        }
        const int index = grid_.frameIndex(t);
        if (index != lastIndex_) {
            // Published before the hand-over: the item queues its repaint
            // inside playFrame, and the GUI thread may paint the new frame
            // before playFrame has returned here.
            const int frameMs = grid_.frameTime(index);
            shownMs_ = frameMs;
            lastIndex_ = index;
            if (!showFrame(t, index)) break;
            ++delivered_;
            // The lap's last frame is on screen: the first one is readied
            // while it shows, so the wrap waits for no decode.
            if (loop_ && index == grid_.frameIndex(durationMs_ - 1)) item_->prefetchFrameAsync(0);
            const int lag = lapMs() - frameMs;
            std::lock_guard<std::mutex> lock(statsMutex_);
            if (lags_.size() >= kMaxLagSamples)
                lags_.erase(lags_.begin(), lags_.begin() + kMaxLagSamples / 2);
            lags_.push_back(lag);
        }
        const int untilNext = grid_.frameTime(lastIndex_ + 1) - lapMs();
        if (!waitFor(std::clamp(untilNext, 1, kMaxNapMs))) break;
    }
}

namespace {
// One picture request of the video thread. The decoder answers on its own
// thread, possibly after the engine stopped waiting, so the answer is shared.
struct FrameAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
};
}  // namespace

bool PlaybackEngine::showFrame(int t, int index) {
    auto answer = std::make_shared<FrameAnswer>();
    const auto source = fromProxy_ ? orxa::PlayerItem2::PictureSource::Proxy
                                   : orxa::PlayerItem2::PictureSource::Movie;
    item_->showFrameAsync(
        t, true,
        [answer, inPlace = inPlace_, index](int frameMs) {
            if (frameMs >= 0) *inPlace = index;
            {
                std::lock_guard<std::mutex> lock(answer->mutex);
                answer->done = true;
            }
            answer->answered.notify_all();
        },
        source, true);
    // A stop never waits for a long decode (a whole GOP after a jump): the
    // request runs on in the decoder, and a later request replaces it.
    std::unique_lock<std::mutex> lock(answer->mutex);
    while (!answer->done && running_)
        answer->answered.wait_for(lock, std::chrono::milliseconds(kStopCheckMs));
    return answer->done;
}

SyncStats PlaybackEngine::syncStats() const {
    std::vector<int> lags;
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        lags = lags_;
    }
    SyncStats s;
    s.frames = static_cast<int>(lags.size());
    if (lags.empty()) return s;
    long long sum = 0;
    for (int l : lags) sum += l;
    s.meanLagMs = static_cast<int>(sum / s.frames);
    std::sort(lags.begin(), lags.end());
    s.p90LagMs = lags[static_cast<size_t>(s.frames - 1) * 9 / 10];
    s.maxLagMs = lags.back();
    return s;
}

}  // namespace trackdesk
