/*
 * Forwards the public playback calls to the engine that sink_ owns. Each call checks the pointer
 * first, so a player whose engine could not be allocated answers false, 0 or -1 and its void calls
 * do nothing.
 */
#include "pcmsink/audio_player.h"

#include <new>

#include "fl_pcmsink.h"

namespace orxa {

// Without memory for the engine the player stays usable and reports failure
// on every call.
AudioPlayer::AudioPlayer() : sink_(new (std::nothrow) FLPcmsink()) {}

// Stops playback before the engine is freed; deleting a null sink_ does nothing.
AudioPlayer::~AudioPlayer() {
    stop();
    delete sink_;
}

bool AudioPlayer::play(int channels, int samplerate, int bytesPerSample) {
    return sink_ && sink_->play(channels, samplerate, bytesPerSample);
}

void AudioPlayer::stop() {
    if (sink_) sink_->stop();
}

bool AudioPlayer::write_pcm(const char* data, int len, bool block) {
    return sink_ && sink_->write_pcm(data, len, block);
}

void AudioPlayer::set_silence(bool on) {
    if (sink_) sink_->set_silence(on);
}

int AudioPlayer::wait_for_next(int millisec) { return sink_ ? sink_->wait_for_next(millisec) : 0; }

int AudioPlayer::cached_bytes() const { return sink_ ? sink_->cached_bytes() : 0; }

int AudioPlayer::cached_millisec() const { return sink_ ? sink_->cached_millisec() : 0; }

int64_t AudioPlayer::played_bytes() const { return sink_ ? sink_->played_bytes() : 0; }

int64_t AudioPlayer::played_written_bytes() const {
    return sink_ ? sink_->played_written_bytes() : 0;
}

// The missing engine answers -1, as the engine itself does when nothing plays, because 0 is a
// valid stream position.
int64_t AudioPlayer::drop_queued(int fadeMillis) {
    return sink_ ? sink_->drop_queued(fadeMillis) : -1;
}

}  // namespace orxa
