/*
 * Plays a movie through two threads that share one clock. One writes sound ahead to the device and
 * reports what is being heard; the other shows the frame due at the clock's time, so the picture
 * follows the sound. Without a working audio device the picture thread runs alone. Every start
 * first stops and joins the threads of the playback before.
 */
#include "playback_engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pcmsink/audio_player.h"
#include "reelview/audio_mixer.h"
#include "reelview/player_item2.h"

namespace trackdesk {
namespace {

using Steady = PlaybackClock::Steady;

constexpr int kPeriodBytes = AudioFormat::kRate / 1000 * AudioFormat::kPeriodMs *
                             AudioFormat::kChannels * AudioFormat::kBytesPerSample;
// Longest nap of a thread that waits for its next piece of work; short enough
// that a stalled clock or a stop request is noticed at once.
constexpr int kMaxNapMs = 40;
// Sync statistics cover the most recent few minutes of playback.
constexpr size_t kMaxLagSamples = 8192;

}  // namespace

// At 30 fps frame 1 begins at 33.3 ms: frameTime rounds that up to 34, and 34 maps back to frame
// 1, 33 to frame 0. The tiny margin keeps a rounding error from moving an exact boundary by one.
int FrameGrid::frameIndex(int ms) const {
    return static_cast<int>(std::floor(ms * fps / 1000.0 + 1e-6));
}

int FrameGrid::frameTime(int index) const {
    return static_cast<int>(std::ceil(index * 1000.0 / fps - 1e-6));
}

int FrameGrid::intervalMs() const { return static_cast<int>(std::ceil(1000.0 / fps)); }

// A rate outside 0.5 to 1000, NaN included, becomes 25, so the grid never divides by zero.
PlaybackEngine::PlaybackEngine(orxa::PlayerItem2* item, int durationMs, double fps)
    : item_(item), durationMs_(durationMs), grid_{fps > 0.5 && fps < 1000.0 ? fps : 25.0} {}

PlaybackEngine::~PlaybackEngine() {
    // The threads must end before the player is stopped, since feedAudio writes to it.
    stop();
    if (player_) player_->stop();
}

bool PlaybackEngine::openAudio() {
    auto player = std::make_unique<orxa::AudioPlayer>();
    if (!player->play(AudioFormat::kChannels, AudioFormat::kRate, AudioFormat::kBytesPerSample))
        return false;
    player_ = std::move(player);
    mixer_ = std::make_unique<orxa::AudioMixer>(AudioFormat::kRate, AudioFormat::kChannels,
                                                orxa::SampleFormat_S16);
    return true;
}

void PlaybackEngine::start(int fromMs, std::function<void()> onEnd) {
    stop();
    // The device is tried once and stays open between playbacks; a failure makes the later ones
    // silent too.
    if (!audioTried_) {
        audioTried_ = true;
        silent_ = !openAudio();
    }
    fromMs = std::clamp(fromMs, 0, std::max(0, durationMs_));
    clock_.start(fromMs, !silent_, Steady::now());
    stoppedAt_ = fromMs;
    shownMs_ = -1;
    delivered_ = 0;
    lastIndex_ = -1;
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        lags_.clear();
    }
    running_ = true;
    if (!silent_) audioThread_ = std::thread(&PlaybackEngine::feedAudio, this, fromMs);
    videoThread_ = std::thread(&PlaybackEngine::showVideo, this, std::move(onEnd));
}

int PlaybackEngine::stop() {
    if (running_) stoppedAt_ = positionMs();
    {
        // Changed under the mutex so that a thread between testing running_ and falling asleep in
        // waitFor cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(waitMutex_);
        running_ = false;
    }
    wake_.notify_all();
    if (audioThread_.joinable()) audioThread_.join();
    if (videoThread_.joinable()) videoThread_.join();
    return stoppedAt_;
}

int PlaybackEngine::positionMs() {
    if (!running_) return stoppedAt_;
    return std::min(clock_.read(Steady::now()), std::max(0, durationMs_));
}

bool PlaybackEngine::waitFor(int ms) {
    std::unique_lock<std::mutex> lock(waitMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_; });
    return running_;
}

void PlaybackEngine::feedAudio(int fromMs) {
    int writtenEnd = fromMs;
    std::string pcm;
    while (running_) {
        const int cached = player_->cached_millisec();
        // With 5000 ms written and 120 still cached, 4880 less the device latency is being heard.
        // Reporting before the buffer check keeps the clock supplied while the buffer is full.
        clock_.audioHeard(writtenEnd - cached - AudioFormat::kDeviceLatencyMs, Steady::now());
        if (cached >= AudioFormat::kAheadMs) {
            if (!waitFor(AudioFormat::kPeriodMs / 4)) break;
            continue;
        }
        pcm.clear();
        if (writtenEnd < durationMs_) {
            mixer_->begin(writtenEnd, writtenEnd + AudioFormat::kPeriodMs);
            orxa::FramePts pts;
            pts.noVideo = true;
            pts.timeMs = writtenEnd;
            pts.audioMs = AudioFormat::kPeriodMs;
            item_->playFrame(pts, mixer_.get());
            pcm = mixer_->end();
        }
        // Past the end (or on a short period) silence keeps the clock running.
        pcm.resize(kPeriodBytes, '\0');
        if (!player_->write_pcm(pcm.data(), static_cast<int>(pcm.size()), false)) {
            // The device broke: carry on without sound from where the clock is.
            const auto now = Steady::now();
            // Goes on from the present reading, so the picture does not jump.
            clock_.start(clock_.read(now), false, now);
            silent_ = true;
            return;
        }
        writtenEnd += AudioFormat::kPeriodMs;
    }
}

// onEnd runs on this thread, so it must not call stop or start directly: they would join the
// thread from itself.
void PlaybackEngine::showVideo(std::function<void()> onEnd) {
    while (running_) {
        const int t = clock_.read(Steady::now());
        if (t >= durationMs_) {
            if (onEnd) onEnd();
            return;
        }
        // Frames are picked by time, not in turn: if showing one takes 100 ms at 25 fps, frames
        // that fell due meanwhile are skipped.
        const int index = grid_.frameIndex(t);
        if (index != lastIndex_) {
            // Published before the hand-over: the item queues its repaint
            // inside playFrame, and the GUI thread may paint the new frame
            // before playFrame has returned here.
            const int frameMs = grid_.frameTime(index);
            shownMs_ = frameMs;
            lastIndex_ = index;
            orxa::FramePts pts;
            pts.noAudio = true;
            pts.timeMs = t;
            item_->playFrame(pts, nullptr);
            ++delivered_;
            const int lag = clock_.read(Steady::now()) - frameMs;
            std::lock_guard<std::mutex> lock(statsMutex_);
            if (lags_.size() >= kMaxLagSamples) lags_.erase(lags_.begin(), lags_.begin() + kMaxLagSamples / 2);
            lags_.push_back(lag);
        }
        // The clock is read again because playFrame took time; an overdue frame gets the shortest
        // nap, 1 ms.
        const int untilNext = grid_.frameTime(lastIndex_ + 1) - clock_.read(Steady::now());
        if (!waitFor(std::clamp(untilNext, 1, kMaxNapMs))) break;
    }
}

SyncStats PlaybackEngine::syncStats() const {
    std::vector<int> lags;
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        // Copied so that the sorting below does not hold up the video thread at the lock.
        lags = lags_;
    }
    SyncStats s;
    s.frames = static_cast<int>(lags.size());
    if (lags.empty()) return s;
    long long sum = 0;
    for (int l : lags) sum += l;
    s.meanLagMs = static_cast<int>(sum / s.frames);
    std::sort(lags.begin(), lags.end());
    // For 100 frames the index is 99 * 9 / 10 = 89, the 90th smallest lag.
    s.p90LagMs = lags[static_cast<size_t>(s.frames - 1) * 9 / 10];
    s.maxLagMs = lags.back();
    return s;
}

}  // namespace trackdesk
