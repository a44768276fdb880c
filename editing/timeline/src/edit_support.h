#pragma once
// What the edits share: finding a clip's place and range, moving an edge by
// frames on a track of either kind.

#include <QObject>

#include "orxt/editor.h"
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

// Whether a file to add has what a clip needs (a name, a length, a format).
Status checkMedia(const MediaInfo& m);
// The part of the media between its marks in units of `rate`; `available`
// receives the whole media's range.
Result<Span> sourceRange(const MediaInfo& m, Rate rate, Span* available);
// A new clip of the media playing `source`.
Clip clipOf(Project& project, const MediaInfo& m, Span source, Span available);

// The clips and every clip linked to any of them, each once.
std::vector<ClipId> withLinked(const Project& project, const std::vector<ClipId>& clips);

}  // namespace orxt::edit
