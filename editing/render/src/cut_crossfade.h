#pragma once
// A cut on an audio track, where one clip ends and the next begins at the same
// sample, joins two unrelated waveforms: played as they stand, the step
// between them clicks. For kFadeMs after such a cut the outgoing clip's sound
// goes on past its out-point, fading out, while the incoming clip fades in,
// so the sound at the cut is continuous. The outgoing sound is read by
// readers of its own, so the clips' readers keep reading forward.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio_reader.h"
#include "render/layers.h"

namespace orxr {

class CutCrossfade {
public:
    static constexpr int kFadeMs = 4;

    // After a clip of an `offline` file (silent, its file missing) the next
    // clip comes in as after a gap.
    explicit CutCrossfade(int sampleRate, std::set<std::string> offline = {});
    int fadeSamples() const { return fade_; }

    // `clip`'s n samples from project sample `from` are in left/right, not yet
    // scaled by its volume. Within the fade after a cut into it, scales them by
    // the fade-in and adds the clip before it, fading out and at its own volume,
    // into mixLeft/mixRight (the mix at `from`).
    Status blend(size_t track, const TrackIndex& index, const TrackIndex::Placed& clip,
                 int64_t from, int n, float* left, float* right, float* mixLeft, float* mixRight);

private:
    int rate_;
    int fade_;
    std::set<std::string> offline_;
    std::map<std::pair<size_t, std::string>, std::unique_ptr<AudioReader>> tails_;
    std::vector<float> tail_[kChannels];
};

}  // namespace orxr
