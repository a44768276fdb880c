#pragma once
// The sound of the preview: one thread keeps the sound device fed from the
// moment it opens until the feed is destroyed, with the movie's sound while
// playing and with silence otherwise, so every byte the device plays is
// accounted for (AudioTimeline) and the clock is what the listener hears.
//
// A playback starts primed: kPrimeMs of sound are mixed before the first of
// them is written, in one piece, so the device never waits in between; the
// sound fades in over PcmGain::kRampMs. A pause drops what the sink and the
// device still hold and fades out over the same time from the sound being
// heard (AudioPlayer::drop_queued), so the sound stops within a frame of the
// key; silence follows. Looping, the
// sound of the movie's start follows its end at once, mixed ahead as any. The movie's
// sound is fetched through the item's audio decoder alone, so a slow picture
// fetch never holds it up.
//
// Control from one thread (the engine's caller); the feed thread reports the
// heard movie time to the clock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio_timeline.h"
#include "pcm_gain.h"

namespace orxa {
class AudioMixer;
class AudioPlayer;
class PlayerItem2;
}  // namespace orxa

namespace trackdesk {

class PlaybackClock;

// The preview's PCM layout. At 48 kHz one 64 ms period is exactly three of the
// sound sink's device blocks, so every block is full.
struct AudioFormat {
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSample = 2;
    static constexpr int kBytesPerSecond = kRate * kChannels * kBytesPerSample;
    static constexpr int kPeriodMs = 64;
    static constexpr int kPeriodBytes = kBytesPerSecond / 1000 * kPeriodMs;
    // Sound queued ahead of the device while playing.
    static constexpr int kAheadMs = 3 * kPeriodMs;
    // Sound mixed before a playback's first write. A device that a drop has
    // just emptied takes its whole buffer at once, and the sink fills any
    // moment its queue is empty with silence: a shorter prime would be
    // swallowed, and silence heard between it and the next period.
    static constexpr int kPrimeMs = 6 * kPeriodMs;
};

class AudioFeed {
public:
    AudioFeed(orxa::PlayerItem2* item, int durationMs, PlaybackClock* clock);
    ~AudioFeed();
    AudioFeed(const AudioFeed&) = delete;
    AudioFeed& operator=(const AudioFeed&) = delete;

    // Opens the sound device and starts feeding it silence; false without one.
    bool open();
    // Plays the movie's sound from fromMs, restarting the clock there.
    void play(int fromMs);
    // Fades out and goes on with silence.
    void pause();
    // The volume, 0 … 1 (0 when muted); changes ramp.
    void setGain(double gain);
    // Whether the sound goes on from the movie's start when it reaches the
    // end, in the same stream of samples (no fade, no silence between).
    void setLoop(bool on) { loop_ = on; }
    // The device failed while feeding: the clock was handed to the steady clock.
    bool broken() const { return broken_; }

private:
    void run();
    // Fills the device just opened with silence; false when the feed is to
    // end (quit, or the device broke).
    bool fillDevice();
    // Movie sound from writtenEndMs_ for ms, at the current gain; looping, on
    // from the start past the end.
    void mix(int ms, std::string& out);
    bool write(const std::string& pcm);
    void reportHeard();
    int64_t heardBytes() const;

    orxa::PlayerItem2* item_;
    const int durationMs_;
    PlaybackClock* clock_;
    std::unique_ptr<orxa::AudioPlayer> player_;
    std::unique_ptr<orxa::AudioMixer> mixer_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    int wantSession_ = 0;
    bool wantPlaying_ = false;
    int wantFromMs_ = 0;
    double wantGain_ = 1.0;
    std::atomic<bool> broken_{false};
    std::atomic<bool> loop_{false};

    // Feed thread only.
    int session_ = 0;
    bool playing_ = false;
    // Where the written sound ends, in playback time: movie time plus the
    // lengths of the laps looped so far (lapStartMs_, where this lap's movie
    // time 0 lies), so the clock runs on through each wrap.
    int writtenEndMs_ = 0;
    int lapStartMs_ = 0;
    std::string piece_;
    int64_t bytesWritten_ = 0;
    AudioTimeline timeline_{AudioFormat::kBytesPerSecond};
    PcmGain gain_{AudioFormat::kRate, AudioFormat::kChannels};
    std::thread thread_;
};

}  // namespace trackdesk
