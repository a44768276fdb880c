/*
 * Decides whether two projects match in all but the placement of their video clips, going down
 * from format and track count to tracks, items and fields and stopping at the first difference. A
 * false answer only costs a full open, while a wrong true would keep readers and sound that belong
 * to the old project.
 */
#include "placement_change.h"

namespace orxr {
namespace {

// Everything a clip plays and sounds like, its placement aside.
bool sameBesidesPlacement(const orxt::Clip& a, const orxt::Clip& b) {
    // The transform and keyframes are left out on purpose. A new clip field that changes the sound
    // or the source must be added here.
    return a.id == b.id && a.mediaUrl == b.mediaUrl && a.available == b.available &&
           a.source == b.source && a.link == b.link && a.volume == b.volume && a.text == b.text &&
           a.media == b.media && a.textStyle == b.textStyle && a.mute == b.mute &&
           a.fadeIn == b.fadeIn && a.fadeOut == b.fadeOut &&
           a.raw.value(QStringLiteral("enabled")) == b.raw.value(QStringLiteral("enabled"));
}

bool sameItem(const orxt::Item& a, const orxt::Item& b) {
    if (a.index() != b.index()) return false;
    if (const auto* clip = std::get_if<orxt::Clip>(&a))
        return sameBesidesPlacement(*clip, std::get<orxt::Clip>(b));
    if (const auto* t = std::get_if<orxt::Transition>(&a)) {
        const auto& u = std::get<orxt::Transition>(b);
        return t->type == u.type && t->kind == u.kind && t->inOffset == u.inOffset &&
               t->outOffset == u.outOffset;
    }
    // What is neither clip nor transition counts by its length alone.
    return orxt::itemDuration(a) == orxt::itemDuration(b);
}

bool sameTrack(const orxt::Track& a, const orxt::Track& b) {
    if (&a == &b) return true;  // shared, untouched by the edit
    // A track of another kind passes only when both projects share the object; otherwise it counts
    // as changed without a look at its items.
    if (a.kind != orxt::TrackKind::Video || b.kind != orxt::TrackKind::Video) return false;
    // A hidden track's sources are not opened: shown again, it needs an open.
    if (a.mute != b.mute || a.volume != b.volume) return false;
    if (a.items.size() != b.items.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!sameItem(a.items[i], b.items[i])) return false;
    return true;
}

}  // namespace

bool differsInPlacementOnly(const orxt::Project& a, const orxt::Project& b) {
    // The equal track count is what makes b.track(t) valid in the loop.
    if (!(a.format == b.format) || a.tracks.size() != b.tracks.size()) return false;
    for (size_t t = 0; t < a.tracks.size(); ++t)
        if (!sameTrack(a.track(t), b.track(t))) return false;
    return true;
}

}  // namespace orxr
