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

Status placeTransition(Project& project, const Cut& cut, int64_t length, TransitionKind kind) {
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

}  // namespace

Status Editor::setTransition(ClipId id, int64_t frames, TransitionKind kind, const QString& text) {
    auto place = project_.find(id);
    if (!place) return edit::noSuchClip();
    const auto main = cutAfter(project_, *place);
    if (!main)
        return Status::failure(QObject::tr("A transition needs a clip right after this one."));
    if (frames < 0 || frames > (int64_t{1} << 40))
        return Status::failure(QObject::tr("A transition of one frame or more."));
    const ClipId next = std::get<Clip>(project_.track(main->track).items[main->after]).id;
    return apply(text, {}, [&](Project& project) {
        // The cut itself, and the cuts between the clips linked to either side.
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
            const TrackKind kind_ = project.track(cut.track).kind;
            const int64_t length = project.unitsAtFrame(kind_, frames);
            if (Status s = placeTransition(project, cut, length, kind); !s) return s;
        }
        return Status::success();
    });
}

Status Editor::addTransition(ClipId clip, int64_t frames, TransitionKind kind) {
    if (frames <= 0) return Status::failure(QObject::tr("A transition of one frame or more."));
    return setTransition(clip, frames, kind, QObject::tr("Add transition"));
}

Status Editor::removeTransition(ClipId clip) {
    return setTransition(clip, 0, TransitionKind::Dissolve, QObject::tr("Remove transition"));
}

}  // namespace orxt
