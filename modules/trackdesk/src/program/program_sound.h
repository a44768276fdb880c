#pragma once
// The project's sound on the loudspeaker while the project monitor plays: a
// thread writes the sound the preview rendered, in order, to the sound
// device, and reports to the clock which project time the listener hears
// (the device's position in the bytes written, mapped back through the
// record of what they carry), so the picture follows the sound.
//
// The sound starts with a fade-in. A pause drops what the sink and the
// device hold and fades out over PcmGain::kRampMs from the sound being heard
// (AudioPlayer::drop_queued), so it stops within a frame of the key.
//
// Control from one thread (the monitor's).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio_timeline.h"
#include "pcm_gain.h"

namespace orxa {
class AudioPlayer;
}
namespace orxr {
class ProjectPreview;
}

namespace trackdesk {

class PlaybackClock;

class ProgramSound {
public:
    // Sound written ahead of the device while playing: a frame whose render
    // takes long (a busy machine, a cut into the middle of a group of
    // pictures) is bridged by what is queued, not by the sink's silence. The
    // preview renders up to a second ahead; a pause drops what is queued.
    static constexpr int kAheadMs = 400;

    ProgramSound(orxr::ProjectPreview* preview, PlaybackClock* clock);
    ~ProgramSound();
    ProgramSound(const ProgramSound&) = delete;
    ProgramSound& operator=(const ProgramSound&) = delete;

    // Opens the device for the project's rate (again when it changed); false without one.
    bool open(int sampleRate);
    // The preview's sound from project time fromMs on (it plays from there).
    void play(int fromMs);
    void pause();
    bool broken() const { return broken_; }

private:
    void run();
    bool write(const std::string& pcm);
    void reportHeard();
    // Appends the next piece of the preview's sound to pcm_, when one is ready.
    bool nextPiece();
    // Gathers the first kPrimeMs of a playback into pcm_; false when another
    // session was asked for meanwhile (or the feed ends).
    bool prime(int session);

    orxr::ProjectPreview* preview_;
    PlaybackClock* clock_;
    std::unique_ptr<orxa::AudioPlayer> player_;
    int rate_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;         // guarded by mutex_
    int wantSession_ = 0;       // guarded by mutex_
    bool wantPlaying_ = false;  // guarded by mutex_
    int wantFromMs_ = 0;        // guarded by mutex_
    std::atomic<bool> broken_{false};

    // Feed thread only.
    int session_ = 0;
    bool playing_ = false;
    int64_t bytesWritten_ = 0;
    std::string pcm_;
    std::unique_ptr<AudioTimeline> timeline_;
    std::unique_ptr<PcmGain> gain_;
    std::thread thread_;
};

}  // namespace trackdesk
