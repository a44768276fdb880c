#include "render/layers.h"

#include <QString>
#include <algorithm>

#include "orxt/otio_file.h"

namespace orxr {

TrackIndex::TrackIndex(const orxt::Project& project, size_t track, const std::string& baseDir) {
    const orxt::Track& t = project.track(track);
    int64_t at = 0;
    for (const orxt::Item& item : t.items) {
        int64_t length = orxt::itemDuration(item);
        if (const auto* clip = std::get_if<orxt::Clip>(&item)) {
            // A clip switched off in the file is not drawn, as the other tools do.
            if (clip->raw.value(QStringLiteral("enabled")).toBool(true)) {
                QString path = orxt::mediaPath(clip->mediaUrl, QString::fromStdString(baseDir));
                clips_.push_back(Placed{at, at + length, clip, path.toStdString()});
            }
        }
        at += length;
    }
}

std::vector<const TrackIndex::Placed*> TrackIndex::overlapping(int64_t from, int64_t to) const {
    std::vector<const Placed*> found;
    auto it = std::upper_bound(clips_.begin(), clips_.end(), from,
                               [](int64_t v, const Placed& p) { return v < p.end; });
    for (; it != clips_.end() && it->start < to; ++it) found.push_back(&*it);
    return found;
}

std::vector<Layer> layersAt(const orxt::Project& project, const std::vector<TrackIndex>& video,
                            int64_t frame) {
    std::vector<Layer> layers;
    for (size_t i = 0; i < video.size(); ++i) {
        for (const TrackIndex::Placed* p : video[i].overlapping(frame, frame + 1)) {
            int64_t value = p->clip->source.start + (frame - p->start);
            layers.push_back(
                Layer{i, p->clip, p->path, SourceTime{value, project.format.frameRate}});
        }
    }
    return layers;
}

}  // namespace orxr
