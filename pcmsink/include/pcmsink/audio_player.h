#pragma once
// orxa::AudioPlayer plays interleaved PCM on the waveform-audio output
// device. Create one, play() with the format, push PCM with write_pcm(),
// pace with wait_for_next() or the cached_* queries, end with stop() or by
// destroying the player.
//
// All calls come from one thread, except that stop() (or the destructor) may
// be called from another thread while a write_pcm() waits for room; that
// write then returns false.

#include <cstdint>

#include "pcmsink/export.h"

namespace orxa {

class FLPcmsink;

class PCMSINK_EXPORT AudioPlayer {
public:
    AudioPlayer();
    // stop(), then the engine is destroyed.
    virtual ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Opens the output device for interleaved PCM of channels x
    // bytesPerSample bytes per frame and starts feeding it (silence until
    // PCM arrives). Stops a running playback first. False for a format the
    // device cannot take or when no device opens; an invalid format leaves
    // the player unchanged.
    bool play(int channels, int samplerate, int bytesPerSample);
    // Ends the playback: what the device holds plays out, PCM still queued
    // is dropped. Later writes return false until the next play().
    void stop();
    // Copies len bytes into a packet and queues it. With block, waits while
    // 3 packets are queued. False when not playing, when the device broke,
    // or for a negative len (or null data with len > 0).
    bool write_pcm(const char* data, int len, bool block);
    // While on, writes queue zeros instead of the caller's bytes.
    void set_silence(bool on);
    // Milliseconds cached when fewer than 2 x millisec are cached; otherwise
    // sleeps until about millisec are left (at most 900 ms) and returns 0.
    int wait_for_next(int millisec);
    // Bytes queued and not yet handed to the device (20 bytes of overhead
    // per queued packet included).
    int cached_bytes() const;
    int cached_millisec() const;
    // Bytes the listener has heard since play(), silence included: the
    // device's own position, so it trails what was written by everything
    // queued here and in the sound card's buffer. 0 before play() and after
    // stop(). May be called from another thread while playing.
    int64_t played_bytes() const;
    // Of the bytes given to write_pcm since play(), those the listener has
    // heard: played_bytes() without the silence the player adds when nothing
    // is queued. A clock that maps written bytes to what they carry reads
    // this one. 0 before play() and after stop(); any thread.
    int64_t played_written_bytes() const;
    // Stops the sound at once, for a pause: the PCM queued here and the
    // blocks the device holds are dropped unheard, and fadeMillis of what
    // the listener was about to hear play instead, fading to silence (16-bit
    // PCM; other formats stop without a fade). Returns how many of the bytes
    // given to write_pcm are now in the stream, the fade counted as theirs:
    // played_written_bytes() reaches it once the fade has played, and the
    // next write is heard from there. -1 when not playing (nothing dropped).
    int64_t drop_queued(int fadeMillis);

private:
    FLPcmsink* sink_;
};

}  // namespace orxa
