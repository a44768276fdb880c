#include "program_sound.h"

#include <chrono>
#include <cstring>

#include "device_fill.h"
#include "pcmsink/audio_player.h"
#include "playback_clock.h"
#include "render/project_preview.h"

namespace trackdesk {
namespace {

using Steady = std::chrono::steady_clock;
constexpr int kChannels = orxr::ProjectPreview::kChannels;
constexpr int kBytesPerFrame = kChannels * 2;
// How often the thread looks at the device and the preview.
constexpr int kLookMs = 4;
// Sound gathered before a playback's first write, written in one piece so
// the device never waits in between. A device that has room takes it all at
// once, and the sink fills any moment its queue is empty with silence: the
// prime lasts while the preview renders the frames after it.
constexpr int kPrimeMs = 300;
// The silence the device is filled with at the open, a piece at a time, and
// how long a device that plays faster than real time is given.
constexpr int kFillPieceMs = 64;
constexpr int kFillWaitMs = 200;

}  // namespace

ProgramSound::ProgramSound(orxr::ProjectPreview* preview, PlaybackClock* clock)
    : preview_(preview), clock_(clock) {}

ProgramSound::~ProgramSound() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (player_) player_->stop();
}

bool ProgramSound::open(int sampleRate) {
    if (player_ && sampleRate == rate_ && !broken_) return true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (player_) player_->stop();
    player_.reset();
    auto player = std::make_unique<orxa::AudioPlayer>();
    if (sampleRate <= 0 || !player->play(kChannels, sampleRate, 2)) return false;
    player_ = std::move(player);
    rate_ = sampleRate;
    broken_ = false;
    timeline_ = std::make_unique<AudioTimeline>(sampleRate * kBytesPerFrame);
    gain_ = std::make_unique<PcmGain>(sampleRate, kChannels);
    bytesWritten_ = 0;
    session_ = 0;
    playing_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = false;
        wantSession_ = 0;
        wantPlaying_ = false;
    }
    thread_ = std::thread(&ProgramSound::run, this);
    return true;
}

void ProgramSound::play(int fromMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wantSession_;
        wantPlaying_ = true;
        wantFromMs_ = fromMs;
        // Under the feed's lock: no report of the session before reaches the clock after this.
        clock_->start(fromMs, player_ != nullptr && !broken_, Steady::now());
    }
    wake_.notify_all();
}

void ProgramSound::pause() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!wantPlaying_) return;
        ++wantSession_;
        wantPlaying_ = false;
    }
    wake_.notify_all();
}

bool ProgramSound::write(const std::string& pcm) {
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

void ProgramSound::reportHeard() {
    const int64_t heard = player_->played_written_bytes();
    std::lock_guard<std::mutex> lock(mutex_);
    if (session_ != wantSession_ || !playing_) return;
    if (const std::optional<int> ms = timeline_->movieMsAt(heard, session_))
        clock_->audioHeard(*ms, Steady::now());
}

bool ProgramSound::nextPiece() {
    orxr::PreviewSound sound;
    if (!preview_->takeSound(&sound)) return false;
    const size_t at = pcm_.size();
    pcm_.resize(at + sound.samples.size() * sizeof(int16_t));
    std::memcpy(pcm_.data() + at, sound.samples.data(), sound.samples.size() * sizeof(int16_t));
    return true;
}

bool ProgramSound::prime(int session) {
    pcm_.clear();
    const size_t want = static_cast<size_t>(rate_) * kBytesPerFrame * kPrimeMs / 1000;
    while (pcm_.size() < want) {
        if (nextPiece()) continue;
        if (preview_->renderedToEnd()) break;
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(kLookMs),
                           [&] { return quit_ || wantSession_ != session; }))
            return false;
    }
    return true;
}

void ProgramSound::run() {
    timeline_->silenceFrom(0);
    const int fillBytes =
        rate_ * kBytesPerFrame * kFillPieceMs / 1000 / kBytesPerFrame * kBytesPerFrame;
    if (!fillDeviceWithSilence(
            *player_, fillBytes, kLookMs, kFillWaitMs,
            [this](const std::string& pcm) { return write(pcm); },
            [this](int ms) {
                std::unique_lock<std::mutex> lock(mutex_);
                return wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return quit_; });
            }))
        return;
    while (!broken_) {
        int session;
        bool playing;
        int fromMs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_) break;
            session = wantSession_;
            playing = wantPlaying_;
            fromMs = wantFromMs_;
        }
        if (session != session_) {
            // A pause stops the sound at once: what the sink and the device
            // hold is dropped, the sound being heard fades out.
            const int64_t kept = playing_ && !playing ? player_->drop_queued(PcmGain::kRampMs) : -1;
            if (kept >= 0) {
                bytesWritten_ = kept;
            } else if (playing_) {
                // Fade out from where the written sound ends, then silence.
                pcm_.clear();
                const int frames = gain_->rampFrames();
                if (nextPiece()) {
                    pcm_.resize(
                        std::min(pcm_.size(), static_cast<size_t>(frames) * kBytesPerFrame));
                    gain_->setTarget(0.0);
                    gain_->apply(reinterpret_cast<int16_t*>(pcm_.data()),
                                 static_cast<int>(pcm_.size()) / kBytesPerFrame);
                    if (!write(pcm_)) break;
                }
            }
            playing_ = playing;
            if (playing_) {
                gain_->jumpTo(0.0);
                gain_->setTarget(1.0);
                timeline_->movieFrom(bytesWritten_, session, fromMs);
                // Another session was asked for while gathering: begin that one.
                if (!prime(session)) continue;
                gain_->apply(reinterpret_cast<int16_t*>(pcm_.data()),
                             static_cast<int>(pcm_.size()) / kBytesPerFrame);
                if (!pcm_.empty() && !write(pcm_)) break;
            } else {
                timeline_->silenceFrom(bytesWritten_);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            session_ = session;
        } else if (playing_ && player_->cached_millisec() < kAheadMs) {
            pcm_.clear();
            while (player_->cached_millisec() +
                           static_cast<int>(pcm_.size()) * 1000 / (rate_ * kBytesPerFrame) <
                       kAheadMs &&
                   nextPiece()) {
            }
            if (!pcm_.empty()) {
                gain_->apply(reinterpret_cast<int16_t*>(pcm_.data()),
                             static_cast<int>(pcm_.size()) / kBytesPerFrame);
                if (!write(pcm_)) break;
            }
        }
        reportHeard();
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kLookMs),
                       [&] { return quit_ || wantSession_ != session_; });
    }
}

}  // namespace trackdesk
