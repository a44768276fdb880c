// Transitions over the cut between two clips that meet on a track: centred
// on the cut, the first clip played on past its end and the second from
// before its start by half the length each, so both need that much media
// beyond their edges (a still or a text has any amount).
#include <QObject>

#include "edit_support.h"
#include "orxt/editor.h"

namespace orxt {
namespace {

struct Cut {
    size_t track = 0;
    size_t before = 0;  // the index of the clip before the cut
    size_t after = 0;   // of the clip after it (a transition may sit between)
};

// The cut after the clip at `place`, when another clip follows it directly.
std::optional<Cut> cutAfter(const Project& project, ClipPlace place) {
    const auto& items = project.track(place.track).items;
    size_t next = place.index + 1;
    if (next < items.size() && std::holds_alternative<Transition>(items[next])) ++next;
    if (next >= items.size() || !std::holds_alternative<Clip>(items[next])) return std::nullopt;
    return Cut{place.track, place.index, next};
}

bool endless(const Clip& clip) { return clip.media != MediaKind::Movie; }

Status placeTransition(Project& project, const Cut& cut, int64_t length, TransitionKind kind,
                       WipeDirection direction) {
    const auto& items = project.track(cut.track).items;
    const Clip& a = std::get<Clip>(items[cut.before]);
    const Clip& b = std::get<Clip>(items[cut.after]);
    const int64_t in = length / 2;
    const int64_t out = length - in;
    const auto frames = [&](int64_t units) {
        return project.frameAtUnits(project.track(cut.track).kind, units);
    };
    if (in > a.source.duration || out > b.source.duration)
        return Status::failure(
            QObject::tr("A transition of %1 frames is longer than its clips allow (%2 and %3).")
                .arg(frames(length))
                .arg(frames(a.source.duration))
                .arg(frames(b.source.duration)));
    const int64_t aEnd = a.available ? a.available->end() : a.source.end();
    const int64_t bStart = b.available ? b.available->start : 0;
    if ((!endless(a) && a.source.end() + out > aEnd) ||
        (!endless(b) && b.source.start - in < bStart))
        return Status::failure(QObject::tr("A transition of %1 frames needs %2 frames of media "
                                           "after \"%3\" and %4 before \"%5\".")
                                   .arg(frames(length))
                                   .arg(frames(out))
                                   .arg(a.name)
                                   .arg(frames(in))
                                   .arg(b.name));
    Transition t;
    t.kind = kind;
    t.direction = direction;
    t.type = QStringLiteral("SMPTE_Dissolve");
    t.inOffset = in;
    t.outOffset = out;
    auto& list = project.editTrack(cut.track).items;
    if (cut.after == cut.before + 2)
        list[cut.before + 1] = t;
    else
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(cut.after), t);
    return Status::success();
}

void dropTransition(Project& project, const Cut& cut) {
    if (cut.after != cut.before + 2) return;
    auto& list = project.editTrack(cut.track).items;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(cut.before + 1));
}

// The cut after clip `id` and those between the clips linked to either side
// of it (a movie's sound), each given a transition of `frames` frames, or
// none with 0.
Status transitionsOnCuts(Project& project, ClipId id, int64_t frames, TransitionKind kind,
                         WipeDirection direction) {
    const auto place = project.find(id);
    const auto main = place ? cutAfter(project, *place) : std::nullopt;
    if (!main)
        return Status::failure(QObject::tr("A transition needs a clip right after this one."));
    const ClipId next = std::get<Clip>(project.track(main->track).items[main->after]).id;
    std::vector<Cut> cuts{*main};
    const auto nextGroup = project.linkedGroup(next);
    for (ClipId member : project.linkedGroup(id)) {
        if (member == id) continue;
        const auto cut = cutAfter(project, *project.find(member));
        if (!cut) continue;
        const ClipId after = std::get<Clip>(project.track(cut->track).items[cut->after]).id;
        if (std::find(nextGroup.begin(), nextGroup.end(), after) != nextGroup.end())
            cuts.push_back(*cut);
    }
    for (const Cut& cut : cuts) {
        if (frames == 0) {
            dropTransition(project, cut);
            continue;
        }
        const TrackKind trackKind = project.track(cut.track).kind;
        const int64_t length = project.unitsAtFrame(trackKind, frames);
        if (Status s = placeTransition(project, cut, length, kind, direction); !s) return s;
    }
    return Status::success();
}

constexpr int64_t kLongestTransition = int64_t{1} << 40;

// The transition on the cut after the clip, if there is one.
const Transition* transitionAfter(const Project& project, ClipId id) {
    const auto place = project.find(id);
    if (!place) return nullptr;
    const auto& items = project.track(place->track).items;
    if (place->index + 1 >= items.size()) return nullptr;
    return std::get_if<Transition>(&items[place->index + 1]);
}

}  // namespace

Status Editor::setTransition(ClipId id, int64_t frames, TransitionKind kind,
                             WipeDirection direction, const QString& text,
                             const QString& mergeKey) {
    auto place = project_.find(id);
    if (!place) return edit::noSuchClip();
    if (!cutAfter(project_, *place))
        return Status::failure(QObject::tr("A transition needs a clip right after this one."));
    if (frames < 0 || frames > kLongestTransition)
        return Status::failure(QObject::tr("A transition of one frame or more."));
    return apply(text, mergeKey, [&](Project& project) {
        return transitionsOnCuts(project, id, frames, kind, direction);
    });
}

Status Editor::addTransition(ClipId clip, int64_t frames, TransitionKind kind,
                             WipeDirection direction) {
    if (frames <= 0) return Status::failure(QObject::tr("A transition of one frame or more."));
    return setTransition(clip, frames, kind, direction, QObject::tr("Add transition"), {});
}

Status Editor::removeTransition(ClipId clip) {
    return setTransition(clip, 0, TransitionKind::Dissolve, WipeDirection::LeftToRight,
                         QObject::tr("Remove transition"), {});
}

Status Editor::setTransitionLength(ClipId clip, int64_t frames) {
    const Transition* t = transitionAfter(project_, clip);
    if (!t) return Status::failure(QObject::tr("There is no transition after this clip."));
    if (frames <= 0) return Status::failure(QObject::tr("A transition of one frame or more."));
    return setTransition(clip, frames, t->kind, t->direction, QObject::tr("Transition length"),
                         QStringLiteral("transition length %1").arg(clip));
}

int64_t Editor::transitionRoom(ClipId clip, int64_t most) const {
    const auto fits = [&](int64_t frames) {
        Project trial = project_;
        return transitionsOnCuts(trial, clip, frames, TransitionKind::Dissolve,
                                 WipeDirection::LeftToRight)
            .ok();
    };
    // What fits is every length up to the longest: halve the step to it.
    most = std::min(most, kLongestTransition);
    if (most <= 0 || !fits(1)) return 0;
    int64_t fitting = 1, failing = most + 1;
    while (failing - fitting > 1) {
        const int64_t middle = fitting + (failing - fitting) / 2;
        (fits(middle) ? fitting : failing) = middle;
    }
    return fitting;
}

}  // namespace orxt
