// A new frame size, frame rate or sample rate for the project. Times on the
// tracks whose rate changed move to the nearest unit of the new rate, edge by
// edge (so items stay end to end), never below one unit for a clip.
#include <QObject>
#include <algorithm>

#include "orxt/editor.h"

namespace orxt {
namespace {

int64_t rescaled(int64_t value, Rate from, Rate to) {
    return rescaleRounded(value, from, to).value_or(0);
}

void rescaleTrack(Track& track, Rate from, Rate to) {
    int64_t oldEdge = 0;
    int64_t newEdge = 0;
    for (auto& item : track.items) {
        if (auto* t = std::get_if<Transition>(&item)) {
            t->inOffset = rescaled(t->inOffset, from, to);
            t->outOffset = rescaled(t->outOffset, from, to);
            continue;
        }
        oldEdge += itemDuration(item);
        const int64_t edge = std::max(rescaled(oldEdge, from, to), newEdge + 1);
        const int64_t length = edge - newEdge;
        newEdge = edge;
        if (auto* c = std::get_if<Clip>(&item)) {
            c->source = Span{rescaled(c->source.start, from, to), length};
            if (c->available)
                c->available = Span{rescaled(c->available->start, from, to),
                                    rescaled(c->available->duration, from, to)};
            c->fadeIn = std::min(rescaled(c->fadeIn, from, to), length);
            c->fadeOut = std::min(rescaled(c->fadeOut, from, to), length - c->fadeIn);
            // Keys stay in order: two that meet on one frame become the later one.
            std::vector<TransformKey> keys;
            for (TransformKey k : c->keys) {
                k.frame = rescaled(k.frame, from, to);
                if (!keys.empty() && keys.back().frame == k.frame) keys.pop_back();
                keys.push_back(k);
            }
            c->keys = std::move(keys);
        } else if (auto* g = std::get_if<Gap>(&item)) {
            g->duration = length;
        } else if (auto* f = std::get_if<Foreign>(&item)) {
            f->duration = length;
        }
    }
}

}  // namespace

Status Editor::setFormat(const ProjectFormat& wanted) {
    if (Status s = checkFormat(wanted); !s) return s;
    ProjectFormat format = wanted;
    format.frameRate = format.frameRate.reduced();
    format.fixed = true;
    return apply(QObject::tr("Project format"), {}, [&](Project& project) {
        const ProjectFormat old = project.format;
        for (size_t i = 0; i < project.tracks.size(); ++i) {
            const TrackKind kind = project.track(i).kind;
            if (kind == TrackKind::Video && old.frameRate != format.frameRate)
                rescaleTrack(project.editTrack(i), old.frameRate, format.frameRate);
            if (kind == TrackKind::Audio && old.sampleRate != format.sampleRate)
                rescaleTrack(project.editTrack(i), Rate{old.sampleRate, 1},
                             Rate{format.sampleRate, 1});
        }
        project.format = format;
        return Status::success();
    });
}

}  // namespace orxt
