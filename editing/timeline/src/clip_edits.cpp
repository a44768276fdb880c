// Trims, splits, lifts, deletes and moves of clips, each with its linked ones.
#include <QObject>
#include <algorithm>
#include <map>

#include "edit_support.h"
#include "orxt/editor.h"
#include "track_ops.h"

namespace orxt {

using edit::locate;
using edit::Located;

namespace {

Status noRoom() { return Status::failure(QObject::tr("There is no room on the track for that.")); }

Status tooShort() { return Status::failure(QObject::tr("A clip keeps at least one frame.")); }

// Moves one clip's in edge by `frames`, leaving or taking up gap before it.
// clamp: a linked clip whose media ends sooner (sound a little shorter than
// its picture) stops at the media's edge instead of failing the trim.
Status trimInOne(Project& project, ClipId id, int64_t frames, bool clamp) {
    // Positive `frames` shortens the clip, negative lengthens it, and the out edge keeps its place
    // on the track. The source start moves along with the in edge: a source from 100, 50 long,
    // trimmed by 10, becomes one from 110, 40 long, with a gap of 10 before it.
    const auto at = locate(project, id);
    if (!at) return edit::noSuchClip();
    int64_t delta = edit::shiftedByFrames(project, at->kind, at->start, frames) - at->start;
    // Only lengthening is held back: with media from 0 and a source start of 5, a delta of -8
    // becomes -5. A linked clip can still fail below as too short.
    if (clamp && at->clip.available)
        delta = std::max(delta, at->clip.available->start - at->clip.source.start);
    if (delta == 0) return Status::success();
    Clip clip = at->clip;
    clip.source = Span{clip.source.start + delta, clip.source.duration - delta};
    if (clip.source.duration < 1) return tooShort();
    const int64_t first = clip.available ? clip.available->start : 0;
    if (clip.source.start < first)
        return Status::failure(QObject::tr("The source has nothing before that."));
    const size_t index = at->place.index;
    Track& track = project.editTrack(at->place.track);
    if (delta < 0) {
        // A clip that is the track's first item, or directly follows another clip, has no room to
        // grow this way.
        Gap* before = index > 0 ? std::get_if<Gap>(&track.items[index - 1]) : nullptr;
        if (!before || before->duration < -delta) return noRoom();
        before->duration += delta;
        track.items[index] = std::move(clip);
    } else {
        // The clip is stored before the gap goes in at the same index and pushes it one place on;
        // after the insert that index would be the gap.
        track.items[index] = std::move(clip);
        Gap gap;
        gap.duration = delta;
        track.items.insert(track.items.begin() + static_cast<std::ptrdiff_t>(index), gap);
    }
    return Status::success();
}

// Moves one clip's out edge by `frames`, leaving or taking up gap after it.
Status trimOutOne(Project& project, ClipId id, int64_t frames, bool clamp) {
    // The mirror of trimInOne: the clip's start and its source start stay, only the duration
    // changes, and positive `frames` lengthens the clip.
    const auto at = locate(project, id);
    if (!at) return edit::noSuchClip();
    int64_t delta = edit::shiftedByFrames(project, at->kind, at->end(), frames) - at->end();
    if (clamp && at->clip.available)
        delta = std::min(delta, at->clip.available->end() - at->clip.source.end());
    if (delta == 0) return Status::success();
    Clip clip = at->clip;
    clip.source.duration += delta;
    if (clip.source.duration < 1) return tooShort();
    if (clip.available && clip.source.end() > clip.available->end())
        return Status::failure(QObject::tr("The source has nothing after that."));
    const size_t index = at->place.index;
    Track& track = project.editTrack(at->place.track);
    // The last item has nothing after it to keep in place, so it grows without needing a gap and
    // shrinks without leaving one.
    const bool last = index + 1 == track.items.size();
    if (delta > 0 && !last) {
        Gap* after = std::get_if<Gap>(&track.items[index + 1]);
        if (!after || after->duration < delta) return noRoom();
        after->duration -= delta;
    } else if (delta < 0 && !last) {
        Gap gap;
        gap.duration = -delta;
        // The gap goes in behind the clip, so `index` still names the clip for the assignment
        // below.
        track.items.insert(track.items.begin() + static_cast<std::ptrdiff_t>(index) + 1, gap);
    }
    track.items[index] = std::move(clip);
    return Status::success();
}

// The clips by track, each track's from the last to the first.
std::map<size_t, std::vector<Located>> byTrack(const Project& project,
                                               const std::vector<ClipId>& ids) {
    std::map<size_t, std::vector<Located>> tracks;
    for (ClipId id : ids)
        if (auto at = locate(project, id)) tracks[at->place.track].push_back(*at);
    for (auto& [track, clips] : tracks)
        std::sort(clips.begin(), clips.end(),
                  [](const Located& a, const Located& b) { return a.start > b.start; });
    return tracks;
}

Status checkAll(const Project& project, const std::vector<ClipId>& ids) {
    if (ids.empty()) return Status::failure(QObject::tr("No clip is selected."));
    for (ClipId id : ids)
        if (!project.find(id)) return edit::noSuchClip();
    return Status::success();
}

// Gives keys such as in:7. CommandStack merges neighbouring steps with equal keys, so a dragged
// edge is one undo step, while the two edges of a clip stay apart.
QString edgeKey(const char* edge, ClipId id) {
    return QStringLiteral("%1:%2").arg(QLatin1String(edge)).arg(id);
}

}  // namespace

Status Editor::trimIn(ClipId id, int64_t frames) {
    return trimEdge(id, frames, QObject::tr("Trim in"), "in", trimInOne);
}

Status Editor::trimOut(ClipId id, int64_t frames) {
    return trimEdge(id, frames, QObject::tr("Trim out"), "out", trimOutOne);
}

Status Editor::trimEdge(ClipId id, int64_t frames, const QString& text, const char* edge,
                        Status (*trimOne)(Project&, ClipId, int64_t, bool)) {
    if (!project_.find(id)) return edit::noSuchClip();
    return apply(text, edgeKey(edge, id), [&](Project& project) {
        // The clip asked for takes the whole trim or fails; its linked clips are trimmed with
        // clamp on and may stop at their media's edge.
        for (ClipId member : project.linkedGroup(id))
            if (Status s = trimOne(project, member, frames, member != id); !s) return s;
        return Status::success();
    });
}

Status Editor::split(ClipId id, int64_t frame) {
    const auto target = locate(project_, id);
    if (!target) return edit::noSuchClip();
    const int64_t cut = project_.unitsAtFrame(target->kind, frame);
    // A cut exactly on either edge would leave an empty piece, so both edges are refused.
    if (cut <= target->start || cut >= target->end())
        return Status::failure(QObject::tr("The frame is not inside the clip."));
    return apply(QObject::tr("Split"), {}, [&](Project& project) {
        // The second pieces share a new link, so they form a group apart from the first ones; the
        // second piece of an unlinked clip gets 0, no link.
        const int64_t link = target->clip.link ? project.newLink() : 0;
        for (ClipId member : project.linkedGroup(id)) {
            const auto at = locate(project, member);
            const int64_t units = project.unitsAtFrame(at->kind, frame);
            // A linked clip that the frame does not fall inside stays whole.
            if (units <= at->start || units >= at->end()) continue;
            auto second = ops::cutAt(project, at->place.track, units, true);
            if (!second) return second.status();
            std::get<Clip>(project.editTrack(at->place.track).items[second.value()]).link = link;
        }
        return Status::success();
    });
}

Status Editor::lift(const std::vector<ClipId>& clips) {
    return takeClips(clips, QObject::tr("Lift"), ops::clearRange);
}

Status Editor::rippleDelete(const std::vector<ClipId>& clips) {
    return takeClips(clips, QObject::tr("Ripple delete"), ops::removeRange);
}

Status Editor::takeClips(const std::vector<ClipId>& clips, const QString& text,
                         Status (*take)(Project&, size_t, int64_t, int64_t)) {
    // The ids are checked before the edit begins. Inside it the selection is widened to the linked
    // clips, and byTrack notes their places before the first one is taken.
    if (Status s = checkAll(project_, clips); !s) return s;
    return apply(text, {}, [&](Project& project) {
        // Each track from its last clip to its first, so earlier places stay put.
        for (const auto& [track, located] : byTrack(project, edit::withLinked(project, clips)))
            for (const auto& at : located)
                if (Status s = take(project, track, at.start, at.end()); !s) return s;
        return Status::success();
    });
}

Status Editor::move(ClipId id, size_t toTrack, int64_t frame) {
    const auto primary = locate(project_, id);
    if (!primary) return edit::noSuchClip();
    if (toTrack >= project_.tracks.size() || project_.track(toTrack).kind != primary->kind)
        return Status::failure(QObject::tr("A clip moves to a track of its own kind only."));
    if (frame < 0) return Status::failure(QObject::tr("A clip cannot start before the start."));
    // The primary clip goes to the exact frame and linked clips shift by this distance: from frame
    // 100 to 130, they move 30 frames.
    const int64_t frames = frame - project_.frameAtUnits(primary->kind, primary->start);
    // The key leaves out the target track, so a drag across several tracks still merges into one
    // step.
    return apply(QObject::tr("Move"), edgeKey("move", id), [&](Project& project) {
        std::vector<std::pair<size_t, Located>> moves;  // target track, clip
        for (ClipId member : project.linkedGroup(id)) {
            auto at = *locate(project, member);
            moves.push_back({member == id ? toTrack : at.place.track, at});
        }
        // The old places are all cleared before any clip is placed; clearing one later could wipe
        // out a clip just put there.
        for (const auto& [track, at] : moves)
            if (Status s = ops::clearRange(project, at.place.track, at.start, at.end()); !s)
                return s;
        for (const auto& [track, at] : moves) {
            const int64_t start = at.clip.id == id
                                      ? project.unitsAtFrame(at.kind, frame)
                                      : edit::shiftedByFrames(project, at.kind, at.start, frames);
            // A linked clip may start earlier than the primary one: with starts at frames 7 and
            // 10, moving the primary to frame 2 would put the linked one at -1.
            if (start < 0)
                return Status::failure(QObject::tr("A clip cannot start before the start."));
            if (Status s = ops::placeClip(project, track, at.clip, start); !s) return s;
        }
        return Status::success();
    });
}

Status Editor::reorder(ClipId id, ClipId before) {
    const auto primary = locate(project_, id);
    if (!primary) return edit::noSuchClip();
    // A `before` of 0 names no clip and means the end of the track.
    const auto target = before ? locate(project_, before) : std::nullopt;
    if (before && (!target || target->place.track != primary->place.track))
        return Status::failure(QObject::tr("A clip is reordered among the clips of its track."));
    const auto group = project_.linkedGroup(id);
    // A clip cannot go before itself or a clip that travels with it, so the call succeeds without
    // an edit.
    if (before && std::find(group.begin(), group.end(), before) != group.end())
        return Status::success();
    return apply(QObject::tr("Reorder"), {}, [&](Project& project) {
        std::vector<Located> members;
        // Noted while the clips can still be located; the loop below takes them off their tracks.
        for (ClipId member : group) members.push_back(*locate(project, member));
        for (const auto& [track, located] : byTrack(project, group))
            for (const auto& at : located)
                if (Status s = ops::removeRange(project, track, at.start, at.end()); !s) return s;
        // Where `before` (or a clip linked to it) starts now, on each track.
        const auto beforeGroup = before ? project.linkedGroup(before) : std::vector<ClipId>{};
        // Looked up after the removal, which can shift it. With A at 0 to 10, B to 30 and C to 40,
        // moving A before C first brings C to 20, and A goes in there.
        const auto anchor = before ? locate(project, before) : std::nullopt;
        for (const auto& at : members) {
            int64_t start = project.track(at.place.track).end();
            if (anchor) {
                // A track without a clip linked to `before` uses the same timeline frame in its
                // own units; where there is a linked clip, its start replaces this value.
                start = project.unitsAtFrame(at.kind,
                                             project.frameAtUnits(anchor->kind, anchor->start));
                for (ClipId other : beforeGroup)
                    if (auto o = locate(project, other); o && o->place.track == at.place.track)
                        start = o->start;
            }
            if (Status s = ops::insertAt(project, at.place.track, start, at.clip); !s) return s;
        }
        return Status::success();
    });
}

}  // namespace orxt
