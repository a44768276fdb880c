/*
 * Lays a track's items out in project time and finds the clips that play in a given stretch of it.
 * The TrackIndex constructor walks the items once with a running position and lengthens the clips
 * on both sides of a transition so that they overlap there. layersAt() asks each index for the
 * clips at one frame and turns that frame into a source position. Clips and transitions are
 * pointed to, not copied, so the project and the indexes must stay alive and unchanged while
 * layers are in use.
 */
#include "render/layers.h"

#include <QString>
#include <algorithm>

#include "orxt/otio_file.h"

namespace orxr {

// Each side covers `start` up to but not including `start + length`; should both cover `at`, the
// incoming side wins.
const TransitionSide* TrackIndex::Placed::transitionAt(int64_t at) const {
    for (const TransitionSide* side : {&in, &out})
        if (side->transition && at >= side->start && at < side->start + side->length) return side;
    return nullptr;
}

TrackIndex::TrackIndex(const orxt::Project& project, size_t track, const std::string& baseDir)
    : track_(track) {
    const orxt::Track& t = project.track(track);
    // A hidden video track draws nothing (a muted audio track's sound is left
    // out by the mixer, which still reads its clips).
    if (t.kind == orxt::TrackKind::Video && t.mute) return;
    int64_t at = 0;
    // A transition joins the clip before it and the one after it; a clip
    // switched off in the file is not drawn, as the other tools do, and takes
    // no part in a transition.
    const orxt::Transition* pending = nullptr;
    for (size_t i = 0; i < t.items.size(); ++i) {
        const orxt::Item& item = t.items[i];
        const int64_t length = orxt::itemDuration(item);
        if (const auto* transition = std::get_if<orxt::Transition>(&item)) {
            // The last clip kept must end exactly here: after a gap or a switched-off clip it ends
            // earlier, and the transition is dropped. The clip's own length is used, since `end`
            // may already reach past the cut.
            const bool before = !clips_.empty() &&
                                clips_.back().clipStart + clips_.back().clip->source.duration == at;
            const bool after =
                i + 1 < t.items.size() && std::holds_alternative<orxt::Clip>(t.items[i + 1]);
            if (before && after) {
                pending = transition;
                Placed& out = clips_.back();
                // With the cut at 100, an inOffset of 5 and an outOffset of 7, the transition runs
                // from 95 for 12 frames and the outgoing clip is kept until 107.
                out.out = TransitionSide{transition, at - transition->inOffset,
                                         transition->inOffset + transition->outOffset, false};
                out.end = at + transition->outOffset;
            }
            // A transition takes no time of its own: `at` stays on the cut, and `pending` survives
            // for the clip that follows.
            continue;
        }
        if (const auto* clip = std::get_if<orxt::Clip>(&item)) {
            // A clip without the key counts as switched on.
            if (clip->raw.value(QStringLiteral("enabled")).toBool(true)) {
                QString path =
                    clip->media == orxt::MediaKind::Text
                        ? QString()
                        : orxt::mediaPath(clip->mediaUrl, QString::fromStdString(baseDir));
                Placed placed{at, at + length, at, clip, path.toStdString(), {}, {}};
                if (pending) {
                    placed.in = TransitionSide{pending, at - pending->inOffset,
                                               pending->inOffset + pending->outOffset, true};
                    // Only `start` moves back; clipStart stays on the cut, because source
                    // positions are counted from it.
                    placed.start = at - pending->inOffset;
                }
                clips_.push_back(std::move(placed));
            } else if (pending && !clips_.empty()) {
                // The clip coming in is off: the one going out ends at the cut.
                clips_.back().out = {};
                clips_.back().end = at;
            }
        }
        // Whatever item follows a transition uses it up, so it cannot reach a later clip.
        pending = nullptr;
        at += length;
    }
}

std::vector<const TrackIndex::Placed*> TrackIndex::overlapping(int64_t from, int64_t to) const {
    std::vector<const Placed*> found;
    // The binary search skips the clips that end at or before `from`, and so relies on the ends
    // being in ascending order.
    auto it = std::upper_bound(clips_.begin(), clips_.end(), from,
                               [](int64_t v, const Placed& p) { return v < p.end; });
    for (; it != clips_.end() && it->start < to; ++it)
        if (it->end > from) found.push_back(&*it);
    return found;
}

std::vector<Layer> layersAt(const orxt::Project& project, const std::vector<TrackIndex>& video,
                            int64_t frame) {
    std::vector<Layer> layers;
    // Layers come in the order of `video`, and within a track the outgoing clip of a transition
    // comes before the incoming one.
    for (const TrackIndex& track : video) {
        for (const TrackIndex::Placed* p : track.overlapping(frame, frame + 1)) {
            // For a clip at 100 whose source starts at 40, frame 103 reads 43. During a transition
            // into it, frame 95 reads 35, from before its in-point.
            const int64_t value = p->clip->source.start + (frame - p->clipStart);
            Layer layer{track.track(), p->clip, p->path,
                        SourceTime{value, project.format.frameRate}, value};
            if (const TransitionSide* side = p->transitionAt(frame)) {
                layer.transition = side;
                layer.progress = side->progress(frame);
            }
            layers.push_back(std::move(layer));
        }
    }
    return layers;
}

}  // namespace orxr
