#pragma once
// The project's sound: every clip of every audio track read at the project's
// rate, times its volume, its track's and its envelope (fades in and out at
// its edges, the crossfade of a transition; music lowered under the voice,
// ducking_gain.h), summed in floating point and softly limited at the end;
// silence where no clip plays, and for a clip or a track that is muted.
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "audio_reader.h"
#include "cut_crossfade.h"
#include "ducking_gain.h"
#include "orxt/project.h"
#include "render/layers.h"

namespace orxr {

// The mix's samples above ±0.9 bent smoothly towards ±1 (never past it);
// those below pass unchanged.
float softClip(float sample);

class SoundMixer {
public:
    // The clips of `offline` files (missing ones the preview goes on without)
    // are silent.
    Status open(const orxt::Project& project, const std::string& baseDir,
                const std::set<std::string>& offline = {});
    bool hasClips() const;
    // `count` samples from project sample `first`: FLTP stereo, pts `first`;
    // valid until the next call.
    Status mix(int64_t first, int count, const AVFrame** out);

private:
    struct TrackSound {
        double volume = 1;
        bool mute = false;
    };
    Status readerFor(size_t track, const TrackIndex::Placed& clip, AudioReader** out);

    std::vector<TrackIndex> tracks_;
    std::vector<TrackSound> sound_;
    std::set<std::string> offline_;
    int sampleRate_ = 48000;
    // Per track and file, one reader for the clips at even places and one for
    // those at odd places: two clips of one file crossfading read on each.
    std::map<std::tuple<size_t, std::string, int>, std::unique_ptr<AudioReader>> readers_;
    std::unique_ptr<CutCrossfade> crossfade_;  // smooths each cut between two clips
    std::vector<size_t> projectTrack_;         // the index in project.tracks of each of tracks_
    DuckingGain ducking_;
    ff::FramePtr frame_;
    std::vector<float> clip_[kChannels];
    std::vector<float> gain_;
};

}  // namespace orxr
