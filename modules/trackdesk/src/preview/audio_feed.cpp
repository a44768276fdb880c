#include "audio_feed.h"

#include <algorithm>

#include "device_fill.h"
#include "pcmsink/audio_player.h"
#include "playback_clock.h"
#include "reelview/audio_mixer.h"
#include "reelview/player_item2.h"

namespace trackdesk {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kBytesPerFrame = AudioFormat::kChannels * AudioFormat::kBytesPerSample;
// How often the thread looks at the device when it has nothing to write.
constexpr int kLookMs = AudioFormat::kPeriodMs / 4;
// Paused, silence is queued in small pieces just ahead of the device, so a
// playback that starts waits behind little of it.
constexpr int kIdleAheadMs = AudioFormat::kPeriodMs / 4;
constexpr int kIdlePieceMs = AudioFormat::kPeriodMs / 4;
// A device that plays faster than real time (a test device without pacing)
// never fills; its first playback waits no longer than this for it.
constexpr int kFillWaitMs = 200;

int bytesFor(int ms) { return AudioFormat::kBytesPerSecond / 1000 * ms; }

}  // namespace

AudioFeed::AudioFeed(orxa::PlayerItem2* item, int durationMs, PlaybackClock* clock)
    : item_(item), durationMs_(durationMs), clock_(clock) {}

AudioFeed::~AudioFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (player_) player_->stop();
}

bool AudioFeed::open() {
    auto player = std::make_unique<orxa::AudioPlayer>();
    if (!player->play(AudioFormat::kChannels, AudioFormat::kRate, AudioFormat::kBytesPerSample))
        return false;
    player_ = std::move(player);
    mixer_ = std::make_unique<orxa::AudioMixer>(AudioFormat::kRate, AudioFormat::kChannels,
                                                orxa::SampleFormat_S16);
    thread_ = std::thread(&AudioFeed::run, this);
    return true;
}

void AudioFeed::play(int fromMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wantSession_;
        wantPlaying_ = true;
        wantFromMs_ = fromMs;
        // Under the feed's lock: no report of the earlier session reaches the
        // clock after this.
        clock_->start(fromMs, true, Steady::now());
    }
    wake_.notify_all();
}

void AudioFeed::pause() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!wantPlaying_) return;
        ++wantSession_;
        wantPlaying_ = false;
    }
    wake_.notify_all();
}

void AudioFeed::setGain(double gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    wantGain_ = std::clamp(gain, 0.0, 1.0);
}

void AudioFeed::mix(int ms, std::string& out) {
    out.clear();
    const bool loop = loop_ && durationMs_ > 0;
    for (int left = ms; left > 0;) {
        int movieMs = writtenEndMs_ - lapStartMs_;
        if (loop && movieMs >= durationMs_) {
            lapStartMs_ += durationMs_;
            movieMs -= durationMs_;
        }
        const int piece = loop ? std::min(left, durationMs_ - movieMs) : left;
        piece_.clear();
        if (movieMs < durationMs_) {
            mixer_->begin(movieMs, movieMs + piece);
            orxa::FramePts pts;
            pts.noVideo = true;
            pts.timeMs = movieMs;
            pts.audioMs = piece;
            item_->playFrame(pts, mixer_.get());
            piece_ = mixer_->end();
        }
        // Past the end (or on a short answer) silence keeps the clock running.
        piece_.resize(static_cast<size_t>(bytesFor(piece)), '\0');
        out += piece_;
        writtenEndMs_ += piece;
        left -= piece;
    }
    gain_.apply(reinterpret_cast<int16_t*>(out.data()),
                static_cast<int>(out.size()) / kBytesPerFrame);
}

bool AudioFeed::write(const std::string& pcm) {
    if (!player_->write_pcm(pcm.data(), static_cast<int>(pcm.size()), false)) {
        // The device broke: the picture goes on without sound from where the clock is.
        broken_ = true;
        const auto now = Steady::now();
        clock_->start(clock_->read(now), false, now);
        return false;
    }
    bytesWritten_ += static_cast<int64_t>(pcm.size());
    return true;
}

// The device's own position in the bytes this feed wrote: the silence the
// sink plays when its queue runs dry (before the first write, while paused
// between the small pieces of silence, on a late write) is no byte of ours,
// and counting it would put the clock ahead of the sound by as much.
int64_t AudioFeed::heardBytes() const { return player_->played_written_bytes(); }

void AudioFeed::reportHeard() {
    const int64_t heard = heardBytes();
    std::lock_guard<std::mutex> lock(mutex_);
    if (session_ != wantSession_ || !playing_) return;
    if (const std::optional<int> ms = timeline_.movieMsAt(heard, session_))
        clock_->audioHeard(*ms, Steady::now());
}

// The device is filled with silence before the first playback (device_fill.h).
bool AudioFeed::fillDevice() {
    return fillDeviceWithSilence(
        *player_, AudioFormat::kPeriodBytes, kLookMs, kFillWaitMs,
        [this](const std::string& pcm) { return write(pcm); },
        [this](int ms) {
            std::unique_lock<std::mutex> lock(mutex_);
            return wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return quit_; });
        });
}

void AudioFeed::run() {
    std::string pcm;
    const std::string silence(static_cast<size_t>(bytesFor(kIdlePieceMs)), '\0');
    timeline_.silenceFrom(0);
    if (!fillDevice()) return;
    while (!broken_) {
        int session;
        bool playing;
        int fromMs;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (quit_) break;
            session = wantSession_;
            playing = wantPlaying_;
            fromMs = wantFromMs_;
            gain_.setTarget(wantGain_);
        }
        if (session != session_) {
            // A pause stops the sound at once: what the sink and the device
            // hold is dropped and the sound being heard fades out over the
            // ramp. Where that cannot be, the fade follows what they hold.
            const int64_t kept = playing_ && !playing ? player_->drop_queued(PcmGain::kRampMs) : -1;
            if (kept >= 0) {
                bytesWritten_ = kept;
            } else if (playing_) {
                // Fade out what the device is about to play, then silence.
                const double volume = gain_.target();
                gain_.setTarget(0.0);
                mix(PcmGain::kRampMs, pcm);
                gain_.setTarget(volume);
                if (!write(pcm)) break;
            }
            playing_ = playing;
            if (playing_) {
                writtenEndMs_ = fromMs;
                lapStartMs_ = 0;
                gain_.jumpTo(0.0);
                timeline_.movieFrom(bytesWritten_, session, fromMs);
                mix(AudioFormat::kPrimeMs, pcm);
                if (!write(pcm)) break;
            } else {
                timeline_.silenceFrom(bytesWritten_);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            session_ = session;
        } else if (player_->cached_millisec() < (playing_ ? AudioFormat::kAheadMs : kIdleAheadMs)) {
            if (playing_) mix(AudioFormat::kPeriodMs, pcm);
            if (!write(playing_ ? pcm : silence)) break;
            continue;
        }
        reportHeard();
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kLookMs),
                       [&] { return quit_ || wantSession_ != session_; });
    }
}

}  // namespace trackdesk
