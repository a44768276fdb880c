#pragma once
// The music under the voice (orxt/ducking.h), as the sound mixer applies
// it: wherever a clip plays on a voice track, each music track's sound is
// scaled down to its amount, reaching it linearly over its ramp before the
// voice starts and coming back over the ramp after it ends. A gain depends
// on the project alone, never on what was mixed before, so any stretch of
// the sound is the same whether played through or sought to.
#include <cstdint>
#include <map>
#include <vector>

#include "orxt/project.h"

namespace orxr {

class DuckingGain {
public:
    void open(const orxt::Project& project);
    // Whether the track (an index of project.tracks) is ducked under a voice.
    bool ducks(size_t track) const { return music_.count(track) != 0 && !voice_.empty(); }
    // The music track's gain at project sample `sample` (1 when not ducked).
    float gainAt(size_t track, int64_t sample) const;

private:
    struct Music {
        float floor = 1.f;  // the gain under the voice
        int64_t ramp = 0;   // samples
    };
    // How far into the voice sample `sample` is: 0 away from it, 1 under it.
    double cover(int64_t sample, int64_t ramp) const;

    std::vector<orxt::Span> voice_;  // project samples where a voice plays, merged, in order
    std::map<size_t, Music> music_;
};

}  // namespace orxr
