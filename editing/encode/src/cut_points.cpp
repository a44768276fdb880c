/*
 * Lists the frames where a source can be cut without encoding: the first frame of each group of
 * pictures, with the frame count and rate.
 */
#include "encode/cut_points.h"

#include "cut_source.h"

namespace orxa::encode {

Status findCutPoints(std::string const& path, CutPoints* out) {
    *out = CutPoints{};
    CutSource source;
    Status s = source.open(path);
    if (!s.ok()) return s;
    GopIndex const& gops = source.gops();
    // The last entry of gopStart marks the end, not a group.
    for (size_t g = 0; g + 1 < gops.gopStart.size(); ++g)
        out->frames.push_back(gops.gopFirstFrame(g));
    out->frameCount = gops.frames();
    out->rateNum = gops.frameRate.num;
    out->rateDen = gops.frameRate.den;
    return {};
}

}  // namespace orxa::encode
