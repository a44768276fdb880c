#pragma once
// Which clips make up the project's picture at a frame, and where in their
// sources: the layers from the bottom video track to the top one, each drawn
// over the ones below. Under a transition a track gives two layers, the clip
// going out and the one coming in, and how far the transition has got.
#include <cstdint>
#include <string>
#include <vector>

#include "orxt/project.h"
#include "render/source_time.h"

namespace orxr {

// A transition seen from one of its clips: the window of the track's units
// it covers, and whether the clip goes out or comes in there.
struct TransitionSide {
    const orxt::Transition* transition = nullptr;
    int64_t start = 0;  // on the track, in its units
    int64_t length = 0;
    bool incoming = false;
    // How far the transition has got at `at` (0 at its first unit, below 1 at its last).
    double progress(int64_t at) const {
        return length > 0 ? static_cast<double>(at - start) / static_cast<double>(length) : 1.0;
    }
};

struct Layer {
    size_t track = 0;
    const orxt::Clip* clip = nullptr;
    std::string path;         // the local file of the clip's media (none for a text)
    SourceTime sourceTime;    // the time shown, from the source's start
    int64_t sourceFrame = 0;  // the same in project frames, for the clip's keyframes
    // Set while a transition plays on the layer's track.
    const TransitionSide* transition = nullptr;
    double progress = 0;
};

// The clips of one kind of track laid out by time, for lookups by frame or sample.
class TrackIndex {
public:
    struct Placed {
        // On the track, in its units: where the clip is played, which reaches
        // past its own edges into the transitions on either side.
        int64_t start = 0;
        int64_t end = 0;
        int64_t clipStart = 0;  // where the clip itself starts
        const orxt::Clip* clip = nullptr;
        std::string path;
        TransitionSide in;   // the transition it comes in by (none: no transition)
        TransitionSide out;  // the one it goes out by
        // The transition under `at`, if any.
        const TransitionSide* transitionAt(int64_t at) const;
    };
    TrackIndex(const orxt::Project& project, size_t track, const std::string& baseDir);
    // The clips that overlap [from, to), in order.
    std::vector<const Placed*> overlapping(int64_t from, int64_t to) const;
    const std::vector<Placed>& clips() const { return clips_; }
    size_t track() const { return track_; }

private:
    std::vector<Placed> clips_;
    size_t track_ = 0;
};

// The video layers at project frame `frame`, bottom first.
std::vector<Layer> layersAt(const orxt::Project& project, const std::vector<TrackIndex>& video,
                            int64_t frame);

}  // namespace orxr
