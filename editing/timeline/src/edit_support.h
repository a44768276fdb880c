#pragma once
// What the edits share: finding a clip's place and range, moving an edge by
// frames on a track of either kind.

#include <QObject>

#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt::edit {

struct Located {
    ClipPlace place;
    TrackKind kind = TrackKind::Video;
    int64_t start = 0;
    Clip clip;
    int64_t end() const { return start + clip.source.duration; }
};

inline std::optional<Located> locate(const Project& project, ClipId id) {
    auto place = project.find(id);
    if (!place) return std::nullopt;
    const Track& track = project.track(place->track);
    return Located{*place, track.kind, track.startOf(place->index),
                   std::get<Clip>(track.items[place->index])};
}

inline Status noSuchClip() { return Status::failure(QObject::tr("There is no such clip.")); }

// A time on a track of `kind` moved by whole project frames.
inline int64_t shiftedByFrames(const Project& project, TrackKind kind, int64_t units,
                               int64_t frames) {
    if (kind == TrackKind::Video || kind == TrackKind::Other) return units + frames;
    return project.unitsAtFrame(kind, project.frameAtUnits(kind, units) + frames);
}

// The clips and every clip linked to any of them, each once.
std::vector<ClipId> withLinked(const Project& project, const std::vector<ClipId>& clips);

}  // namespace orxt::edit
