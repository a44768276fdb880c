#pragma once
// Which clips make up the project's picture at a frame, and where in their
// sources: the layers from the bottom video track to the top one. The picture
// is drawn from them (for now the topmost layer alone covers the frame).
#include <cstdint>
#include <string>
#include <vector>

#include "orxt/project.h"
#include "render/source_time.h"

namespace orxr {

struct Layer {
    size_t track = 0;
    const orxt::Clip* clip = nullptr;
    std::string path;       // the local file of the clip's media
    SourceTime sourceTime;  // the time shown, from the source's start
};

// The clips of one kind of track laid out by time, for lookups by frame or sample.
class TrackIndex {
public:
    struct Placed {
        int64_t start = 0;  // on the track, in its units
        int64_t end = 0;
        const orxt::Clip* clip = nullptr;
        std::string path;
    };
    TrackIndex(const orxt::Project& project, size_t track, const std::string& baseDir);
    // The clips that overlap [from, to), in order.
    std::vector<const Placed*> overlapping(int64_t from, int64_t to) const;
    const std::vector<Placed>& clips() const { return clips_; }

private:
    std::vector<Placed> clips_;
};

// The video layers at project frame `frame`, bottom first.
std::vector<Layer> layersAt(const orxt::Project& project, const std::vector<TrackIndex>& video,
                            int64_t frame);

}  // namespace orxr
