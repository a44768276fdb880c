#pragma once
// The project's sound: every clip of every audio track read at the project's
// rate, times its volume, summed in floating point and saturated at ±1 at the
// end; silence where no clip plays.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "audio_reader.h"
#include "orxt/project.h"
#include "render/layers.h"

namespace orxr {

class SoundMixer {
public:
    Status open(const orxt::Project& project, const std::string& baseDir);
    bool hasClips() const;
    // `count` samples from project sample `first`: FLTP stereo, pts `first`;
    // valid until the next call.
    Status mix(int64_t first, int count, const AVFrame** out);

private:
    std::vector<TrackIndex> tracks_;
    // One reader per track and file: each track reads its sources forward.
    std::map<std::pair<size_t, std::string>, std::unique_ptr<AudioReader>> readers_;
    ff::FramePtr frame_;
    std::vector<float> clip_[kChannels];
};

}  // namespace orxr
