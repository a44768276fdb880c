// Transitions made by overlap: a clip moved over the edge of its neighbour on
// its track. The overlap's frames show both clips mixed, so the transition
// sits on the middle of the overlap: the clip before is cut back to there
// (its frames after that play under the transition) and the clip after
// starts there (its frames before that play under it). Both hold those
// frames already, so neither needs media beyond what it played before.
#include <QObject>
#include <algorithm>

#include "edit_support.h"
#include "orxt/editor.h"
#include "track_ops.h"

namespace orxt {
namespace {

struct Placed {
    ClipId id = 0;
    int64_t start = 0;
    int64_t end = 0;
};

// The clips of the track that reach into [from, to), but for `except`.
std::vector<Placed> clipsIn(const Track& track, int64_t from, int64_t to,
                            const std::vector<ClipId>& except) {
    std::vector<Placed> found;
    int64_t at = 0;
    for (const Item& item : track.items) {
        const int64_t length = itemDuration(item);
        if (const auto* clip = std::get_if<Clip>(&item);
            clip && at < to && at + length > from &&
            std::find(except.begin(), except.end(), clip->id) == except.end())
            found.push_back({clip->id, at, at + length});
        at += length;
    }
    return found;
}

// Where a clip put at [start, end) of a track covers one edge of its
// neighbour `n`, in the track's units; the cut goes to `cut` (clamped into it).
struct Overlap {
    Placed neighbour;
    bool movedIsAfter = false;
    int64_t start = 0;
    int64_t cut = 0;
    int64_t end = 0;
};

std::optional<Overlap> overlapOf(const Placed& n, int64_t start, int64_t end) {
    if (n.start < start && start < n.end && end > n.end) return Overlap{n, true, start, 0, n.end};
    if (start < n.start && n.start < end && end < n.end) return Overlap{n, false, n.start, 0, end};
    return std::nullopt;
}

// One member of the moved group on its track: where it goes and what it overlaps.
struct MemberMove {
    edit::Located from;
    int64_t start = 0;
    std::optional<Overlap> overlap;
};

Status refuse() {
    return Status::failure(
        QObject::tr("Drop the clip over the end of the clip before it or the "
                    "start of the one after it to make a transition."));
}

// The neighbour cut back to the cut, with a gap where it played before.
void cutBackNeighbour(Project& project, size_t track, const Overlap& o) {
    const ClipPlace place = *project.find(o.neighbour.id);
    auto& items = project.editTrack(track).items;
    Clip& clip = std::get<Clip>(items[place.index]);
    Gap gap;
    if (o.movedIsAfter) {
        gap.duration = o.neighbour.end - o.cut;
        clip.source.duration -= gap.duration;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(place.index) + 1, gap);
    } else {
        gap.duration = o.cut - o.neighbour.start;
        clip.source.start += gap.duration;
        clip.source.duration -= gap.duration;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(place.index), gap);
    }
}

// The transition between the two clips that now meet at the cut.
Status joinAtCut(Project& project, size_t track, const Overlap& o, ClipId moved,
                 TransitionKind kind) {
    const ClipId before = o.movedIsAfter ? o.neighbour.id : moved;
    const ClipId after = o.movedIsAfter ? moved : o.neighbour.id;
    const ClipPlace a = *project.find(before);
    const ClipPlace b = *project.find(after);
    auto& items = project.editTrack(track).items;
    if (b.index == a.index + 2 && std::holds_alternative<Transition>(items[a.index + 1]))
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(a.index) + 1);
    else if (b.index != a.index + 1)
        return refuse();
    Transition t;
    t.kind = kind;
    t.inOffset = o.cut - o.start;
    t.outOffset = o.end - o.cut;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(a.index) + 1, t);
    return Status::success();
}

}  // namespace

Status Editor::overlapMove(ClipId id, int64_t frame, TransitionKind kind) {
    const auto primary = edit::locate(project_, id);
    if (!primary) return edit::noSuchClip();
    if (primary->kind != TrackKind::Video && primary->kind != TrackKind::Audio)
        return Status::failure(QObject::tr("Only clips of video and audio tracks overlap."));
    if (frame < 0) return Status::failure(QObject::tr("A clip cannot start before the start."));
    const int64_t frames = frame - project_.frameAtUnits(primary->kind, primary->start);
    const std::vector<ClipId> group = project_.linkedGroup(id);

    // Where each member goes and what it covers there, worked out on the
    // project as it is: clearing the members moves no other clip.
    std::vector<MemberMove> moves;
    std::optional<int64_t> cutFrame;
    std::vector<ClipId> neighbours;
    for (ClipId member : group) {
        MemberMove m{*edit::locate(project_, member), 0, std::nullopt};
        m.start = member == id ? project_.unitsAtFrame(m.from.kind, frame)
                               : edit::shiftedByFrames(project_, m.from.kind, m.from.start, frames);
        if (m.start < 0)
            return Status::failure(QObject::tr("A clip cannot start before the start."));
        const int64_t end = m.start + m.from.clip.source.duration;
        const auto under = clipsIn(project_.track(m.from.place.track), m.start, end, group);
        if (under.size() == 1) m.overlap = overlapOf(under.front(), m.start, end);
        if (member == id) {
            if (!m.overlap) return refuse();
            // Half the overlap on each side of the cut, as a transition is laid.
            const Overlap& o = *m.overlap;
            const int64_t first = project_.frameAtUnits(m.from.kind, o.start);
            const int64_t last = project_.frameAtUnits(m.from.kind, o.end);
            cutFrame = first + (last - first) / 2;
            neighbours = project_.linkedGroup(o.neighbour.id);
        }
        moves.push_back(m);
    }
    return apply(QObject::tr("Overlap into a transition"), {}, [&](Project& project) {
        for (const MemberMove& m : moves)
            if (Status s = ops::clearRange(project, m.from.place.track, m.from.start, m.from.end());
                !s)
                return s;
        for (MemberMove m : moves) {
            const size_t track = m.from.place.track;
            Clip clip = m.from.clip;
            // A linked clip overlaps only the neighbour's own linked clip into a
            // transition; anything else in its way refuses the move.
            if (m.overlap && std::find(neighbours.begin(), neighbours.end(),
                                       m.overlap->neighbour.id) != neighbours.end()) {
                Overlap& o = *m.overlap;
                o.cut = std::clamp(project.unitsAtFrame(m.from.kind, *cutFrame), o.start, o.end);
                cutBackNeighbour(project, track, o);
                int64_t start = m.start;
                if (o.movedIsAfter) {
                    clip.source.start += o.cut - start;
                    clip.source.duration -= o.cut - start;
                    start = o.cut;
                } else {
                    clip.source.duration = o.cut - start;
                }
                if (Status s = ops::placeClip(project, track, clip, start); !s) return s;
                if (Status s = joinAtCut(project, track, o, clip.id, kind); !s) return s;
            } else if (Status s = ops::placeClip(project, track, clip, m.start); !s) {
                return s;
            }
        }
        return Status::success();
    });
}

}  // namespace orxt
