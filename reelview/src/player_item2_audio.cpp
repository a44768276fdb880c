// The audio half of the movie item: its share of a caller's mixing period.

#include "ff/decoder.h"
#include "ff/mixer.h"
#include "player_item2_p.h"
#include "reelview/audio_mixer.h"
#include "reelview/player_item2.h"

namespace orxa {

namespace {
bool silencedBy(const FramePts& pts) { return pts.render.mode == 2 || pts.render.mode == -2; }
}  // namespace

int PlayerItem2::caculate_volume(const FramePts& pts) {
    return silencedBy(pts) ? 0 : m_d->volume_.load();
}

void PlayerItem2::playAFrame(FrameFor ffor, const FramePts& pts, AudioMixer* mixer) {
    if (!mixer || !mixer->mixer() || pts.timeMs < 0) return;
    std::shared_ptr<ff::AFrameCtx> frame;
    int volume = 0;
    {
        // Only the audio decoder's lock: a slow video fetch never holds up the sound.
        std::lock_guard<std::mutex> lock(audioMutex_);
        ff::FFDecoder* dec = m_d->adec_;
        if (!dec) return;
        openIfClosed(dec, m_d->ctx_, m_d->audioIndex_, ff::MediaType_Audio);

        ff::RequireAudioFrame req;
        req.start_ = ff::Rational{pts.timeMs, 1000};
        req.end_ = req.start_ + ff::Rational{pts.audioMs, 1000};
        req.format_ = ff::SampleFormat_S16;
        req.sampleRate_ = 44100;
        req.channels_ = 2;
        mixer->mixer()->getFormat(&req.sampleRate_, &req.channels_, &req.format_);
        req.reserved_ = 0;

        if (ffor == FrameFor_Seek) {
            // Moves the decoder to the new position; nothing is mixed.
            dec->getAudioFrameAsync(req, [](std::shared_ptr<ff::AFrameCtx>) {});
            return;
        }
        volume = m_d->volume_.load();
        if (silencedBy(pts) || volume == 0) return;
        frame = dec->getAudioFrame(req);
    }
    if (frame) mixer->mixer()->getBuffer(this)->mix(frame.get(), volume);
}

}  // namespace orxa
