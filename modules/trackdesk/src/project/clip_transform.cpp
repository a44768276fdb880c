/*
 * Turns the playhead into a frame of a clip's source and sets a transform there, through the
 * editor so that the change goes the way of other edits.
 */
#include "clip_transform.h"

#include <QObject>
#include <algorithm>

namespace trackdesk {

std::optional<int64_t> sourceFrameAt(const orxt::Project& project, orxt::ClipId id,
                                     int64_t playhead) {
    const auto place = project.find(id);
    if (!place) return std::nullopt;
    const orxt::Track& track = project.track(place->track);
    if (track.kind != orxt::TrackKind::Video) return std::nullopt;
    const auto& clip = std::get<orxt::Clip>(track.items[place->index]);
    const int64_t start = track.startOf(place->index);
    // The end is exclusive: a clip at 100 with source start 40 and duration 50 maps 120 to 60 and
    // 149 to 89, and gives none at 150.
    if (playhead < start || playhead >= start + clip.source.duration) return std::nullopt;
    return clip.source.start + (playhead - start);
}

std::vector<orxt::TransformKey> keysWithValueAt(std::vector<orxt::TransformKey> keys, int64_t frame,
                                                const orxt::Transform& value) {
    // The keys must be sorted by frame. With keys at 0, 10 and 20, frame 15 goes in before 20, and
    // 25 is appended.
    auto at = std::lower_bound(keys.begin(), keys.end(), frame,
                               [](const orxt::TransformKey& k, int64_t f) { return k.frame < f; });
    if (at != keys.end() && at->frame == frame) {
        at->value = value;
    } else {
        keys.insert(at, orxt::TransformKey{frame, value, orxt::Easing::Linear});
    }
    return keys;
}

orxt::Status setTransformAt(orxt::Editor& editor, orxt::ClipId id, int64_t frame,
                            const orxt::Transform& value) {
    const orxt::Clip* clip = editor.project().clip(id);
    if (!clip) return orxt::Status::failure(QObject::tr("No such clip."));
    // Without keys, `frame` plays no part.
    if (clip->keys.empty()) return editor.setTransform(id, value);
    return editor.setKeys(id, keysWithValueAt(clip->keys, frame, value));
}

}  // namespace trackdesk
