/*
 * Edits one track as a row of items whose places follow from the lengths before them. Clearing,
 * removing, placing and inserting all first call cutAt, so that item borders fall on the wanted
 * times, and then erase or insert whole items by index. Cutting can add items, so an index found
 * before a cut may be stale after it. normalize is not called by the other functions here; it is a
 * separate pass over a finished track.
 */
#include "track_ops.h"

#include <QObject>

namespace orxt::ops {
namespace {

bool isGap(const Item& item) { return std::holds_alternative<Gap>(item); }

Gap gapOf(int64_t duration) {
    Gap gap;
    gap.duration = duration;
    return gap;
}

// The index of the first item that ends after `at` (with its start), or
// items.size() with the track's end.
std::pair<size_t, int64_t> itemAcross(const Track& track, int64_t at) {
    int64_t start = 0;
    for (size_t i = 0; i < track.items.size(); ++i) {
        const int64_t length = itemDuration(track.items[i]);
        // An item that ends exactly at `at` is passed over, and so is one of no length there. With
        // lengths 100, 0 and 50, `at` 100 gives index 2 and start 100.
        if (start + length > at && length > 0) return {i, start};
        start += length;
    }
    return {track.items.size(), start};
}

Status foreignInRange(const Track& track, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (std::holds_alternative<Foreign>(track.items[i]))
            return Status::failure(
                QObject::tr("The range holds an item this editor does not edit."));
    return Status::success();
}

}  // namespace

Result<size_t> cutAt(Project& project, size_t trackIndex, int64_t at, bool splitClips) {
    if (at < 0) return Status::failure(QObject::tr("A time before the start of the track."));
    const Track& view = project.track(trackIndex);
    auto [index, start] = itemAcross(view, at);
    // At or past the end there is nothing to split. The index returned is then items.size(), one
    // past the last item, so callers may insert there but not read it. A track 100 long cut at 120
    // first gets a gap of 20.
    if (index == view.items.size()) {
        Track& track = project.editTrack(trackIndex);
        if (at > start) track.items.push_back(gapOf(at - start));
        return track.items.size();
    }
    if (start == at) {
        // An item starts here; a transition just before it stays before the cut.
        return index;
    }
    const int64_t head = at - start;
    const Item& across = view.items[index];
    if (std::holds_alternative<Foreign>(across))
        return Status::failure(
            QObject::tr("An item this editor does not edit lies across %1.").arg(at));
    if (std::holds_alternative<Clip>(across) && !splitClips)
        return Status::failure(QObject::tr("That place is taken by another clip."));
    // The refusals come before this point, so a cut that fails has not touched the track.
    Track& track = project.editTrack(trackIndex);
    Item tail = track.items[index];
    if (auto* g = std::get_if<Gap>(&track.items[index])) {
        std::get<Gap>(tail).duration = g->duration - head;
        g->duration = head;
    } else {
        auto& first = std::get<Clip>(track.items[index]);
        auto& second = std::get<Clip>(tail);
        // The first part keeps the clip's id and the second gets a new one, so ids stay unique.
        // Both play the same media on without a break: a source of start 100 and length 50 cut at
        // head 20 becomes 100 with 20 and 120 with 30.
        second.id = project.newClipId();
        second.source = {first.source.start + head, first.source.duration - head};
        first.source.duration = head;
    }
    track.items.insert(track.items.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                       std::move(tail));
    return index + 1;
}

namespace {

// Cuts at both ends; the range's items are then [first, last).
Result<std::pair<size_t, size_t>> cutRange(Project& project, size_t track, int64_t start,
                                           int64_t end, bool splitClips) {
    if (end <= start) return Status::failure(QObject::tr("An empty range."));
    // The index from this cut is used only to see whether it failed. In a clip 100 long, cutting
    // at 30 gives index 1, but the cut at 10 then adds an item before it and the range 10 to 30
    // ends at index 2. Adding up lengths from the start finds that, and leaves an item of no
    // length at `end` outside the range.
    auto last = cutAt(project, track, end, splitClips);
    if (!last) return last.status();
    auto first = cutAt(project, track, start, splitClips);
    if (!first) return first.status();
    // The cut at the start may have added an item: count the range's own.
    const Track& t = project.track(track);
    size_t endIndex = first.value();
    int64_t at = start;
    while (endIndex < t.items.size() && at < end) at += itemDuration(t.items[endIndex++]);
    return std::make_pair(first.value(), endIndex);
}

}  // namespace

namespace {

// [start, end) taken out, and a gap of its length put in its place if asked.
Status takeRange(Project& project, size_t trackIndex, int64_t start, int64_t end, bool leaveGap) {
    // Held to the track's end, so that the cut does not pad the track: 80 to 150 on a track 100
    // long becomes 80 to 100 and leaves a gap of 20. A range wholly past the end changes nothing
    // and succeeds.
    if (end > project.track(trackIndex).end()) end = project.track(trackIndex).end();
    if (end <= start) return Status::success();
    auto range = cutRange(project, trackIndex, start, end, true);
    if (!range) return range.status();
    auto [first, last] = range.value();
    if (auto s = foreignInRange(project.track(trackIndex), first, last); !s) return s;
    Track& track = project.editTrack(trackIndex);
    track.items.erase(track.items.begin() + static_cast<std::ptrdiff_t>(first),
                      track.items.begin() + static_cast<std::ptrdiff_t>(last));
    if (leaveGap)
        track.items.insert(track.items.begin() + static_cast<std::ptrdiff_t>(first),
                           gapOf(end - start));
    return Status::success();
}

}  // namespace

Status clearRange(Project& project, size_t track, int64_t start, int64_t end) {
    return takeRange(project, track, start, end, true);
}

Status removeRange(Project& project, size_t track, int64_t start, int64_t end) {
    return takeRange(project, track, start, end, false);
}

Status placeClip(Project& project, size_t trackIndex, Clip clip, int64_t at) {
    const int64_t end = at + clip.source.duration;
    // Past the end, the cuts make the room: on a track 100 long, a clip of 50 at 120 first adds a
    // gap of 70, which is split into 20 and 50, and the clip replaces the 50. A clip of no length
    // is refused as an empty range.
    auto range = cutRange(project, trackIndex, at, end, false);
    if (!range) return range.status();
    auto [first, last] = range.value();
    // The cuts refuse a clip that lies across either edge; this loop finds one that lies wholly
    // inside. Transitions in the range do not block the clip and are erased with the gaps.
    for (size_t i = first; i < last; ++i)
        if (!isGap(project.track(trackIndex).items[i]) &&
            !std::holds_alternative<Transition>(project.track(trackIndex).items[i]))
            return Status::failure(QObject::tr("That place is taken by another clip."));
    Track& track = project.editTrack(trackIndex);
    track.items.erase(track.items.begin() + static_cast<std::ptrdiff_t>(first),
                      track.items.begin() + static_cast<std::ptrdiff_t>(last));
    track.items.insert(track.items.begin() + static_cast<std::ptrdiff_t>(first), std::move(clip));
    return Status::success();
}

Status insertAt(Project& project, size_t trackIndex, int64_t at, Item item) {
    // A clip across `at` is split to make room: one of 100 with an item put in at 40 becomes 40,
    // the item, and 60.
    auto index = cutAt(project, trackIndex, at, true);
    if (!index) return index.status();
    Track& track = project.editTrack(trackIndex);
    track.items.insert(track.items.begin() + static_cast<std::ptrdiff_t>(index.value()),
                       std::move(item));
    return Status::success();
}

void normalize(Track& track) {
    auto& items = track.items;
    std::vector<Item> out;
    out.reserve(items.size());
    for (auto& item : items) {
        if (auto* g = std::get_if<Gap>(&item)) {
            // Empty gaps go in this first pass, so that one between a clip and a transition does
            // not hide the clip from the check below.
            if (g->duration <= 0) continue;
            if (!out.empty())
                if (auto* before = std::get_if<Gap>(&out.back())) {
                    before->duration += g->duration;
                    continue;
                }
        }
        out.push_back(std::move(item));
    }
    // A transition needs a clip on each side, long enough for its offsets.
    std::vector<Item> kept;
    kept.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        if (auto* t = std::get_if<Transition>(&out[i])) {
            // The clip before has already been moved into `kept`, so only its kind and its plain
            // duration may be read here. An offset equal to the clip's length still fits.
            const Clip* before = i > 0 ? std::get_if<Clip>(&out[i - 1]) : nullptr;
            const Clip* after = i + 1 < out.size() ? std::get_if<Clip>(&out[i + 1]) : nullptr;
            if (!before || !after || t->inOffset > before->source.duration ||
                t->outOffset > after->source.duration)
                continue;
        }
        kept.push_back(std::move(out[i]));
    }
    while (!kept.empty() && isGap(kept.back())) kept.pop_back();
    // Gaps at the end were dropped after the transitions, since a transition that went may have
    // had a gap before it. A gap at the start stays, as it holds the later items in place.
    items = std::move(kept);
}

}  // namespace orxt::ops
