/*
 * Works out where things lie on a timeline and hands out its tracks for changes. A track is a run
 * of items laid end to end, so a position is never stored but summed from the durations before it.
 * Each track counts in units of its kind (samples for audio, milliseconds for subtitles, frames
 * otherwise), and unitsAtFrame and frameAtUnits convert to and from project frames. Tracks sit
 * behind shared pointers, so a change to an existing track goes through editTrack, which first
 * copies one that has other holders.
 */
#include "orxt/project.h"

#include <QObject>
#include <algorithm>

namespace orxt {

bool operator==(const ProjectFormat& a, const ProjectFormat& b) {
    return a.width == b.width && a.height == b.height && a.frameRate == b.frameRate &&
           a.sampleRate == b.sampleRate && a.fixed == b.fixed;
}

Status checkFormat(const ProjectFormat& f) {
    if (f.width <= 0 || f.height <= 0 || f.width > 16384 || f.height > 16384)
        return Status::failure(QObject::tr("A frame size from 1×1 to 16384×16384."));
    // The upper bound is num / den <= 1000 without the division: 30000/1001 passes because 30000
    // is below 1001000.
    if (!f.frameRate.valid() || f.frameRate.num > 1000 * f.frameRate.den)
        return Status::failure(QObject::tr("A frame rate above 0 and up to 1000 frames a second."));
    if (f.sampleRate < 1000 || f.sampleRate > 768000)
        return Status::failure(QObject::tr("A sample rate from 1000 to 768000 Hz."));
    return Status::success();
}

int64_t itemDuration(const Item& item) {
    if (auto* c = std::get_if<Clip>(&item)) return c->source.duration;
    if (auto* g = std::get_if<Gap>(&item)) return g->duration;
    if (auto* f = std::get_if<Foreign>(&item)) return f->duration;
    return 0;
}

int64_t Track::end() const { return startOf(items.size()); }

// With durations 10, 5 and 20, index 2 starts at 15. An index at or past the item count gives the
// whole length, which is what end() asks for.
int64_t Track::startOf(size_t index) const {
    int64_t at = 0;
    for (size_t i = 0; i < index && i < items.size(); ++i) at += itemDuration(items[i]);
    return at;
}

Track& Project::editTrack(size_t index) {
    auto& slot = tracks[index];
    // Another holder of this track would otherwise see the change too. After the copy, pointers
    // taken earlier into the items still refer to the old track, so fetch them again from the
    // returned one.
    if (slot.use_count() > 1) slot = std::make_shared<Track>(*slot);
    return *slot;
}

size_t Project::addTrack(TrackKind kind, const QString& name) {
    auto track = std::make_shared<Track>();
    track->kind = kind;
    track->name = name;
    tracks.push_back(std::move(track));
    return tracks.size() - 1;
}

std::optional<size_t> Project::firstTrack(TrackKind kind) const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->kind == kind) return i;
    return std::nullopt;
}

Rate Project::trackRate(size_t track) const { return unitRate(tracks[track]->kind); }

Rate Project::unitRate(TrackKind kind) const {
    if (kind == TrackKind::Audio) return Rate{format.sampleRate, 1};
    if (kind == TrackKind::Subtitle) return Rate{1000, 1};
    return format.frameRate;
}

int64_t Project::unitsAtFrame(TrackKind kind, int64_t frame) const {
    if (kind == TrackKind::Video || kind == TrackKind::Other) return frame;
    // At 25 frames a second, frame 50 is 2 seconds: 96000 units of 48000 Hz audio, or 2000 of a
    // subtitle track. A conversion that fails gives 0.
    return rescaleRounded(frame, format.frameRate, unitRate(kind)).value_or(0);
}

int64_t Project::frameAtUnits(TrackKind kind, int64_t units) const {
    // Rounds to the nearest frame, so the way back need not be exact: at 25 frames a second, 1010
    // ms becomes frame 25, which is 1000 ms.
    if (kind == TrackKind::Video || kind == TrackKind::Other) return units;
    return rescaleRounded(units, unitRate(kind), format.frameRate).value_or(0);
}

std::optional<ClipPlace> Project::find(ClipId id) const {
    for (size_t t = 0; t < tracks.size(); ++t) {
        const auto& items = tracks[t]->items;
        for (size_t i = 0; i < items.size(); ++i) {
            auto* c = std::get_if<Clip>(&items[i]);
            if (c && c->id == id) return ClipPlace{t, i};
        }
    }
    return std::nullopt;
}

const Clip* Project::clip(ClipId id) const {
    auto place = find(id);
    if (!place) return nullptr;
    // The pointer leads into the track's item list and holds only while that list is unchanged.
    return &std::get<Clip>(tracks[place->track]->items[place->index]);
}

std::vector<ClipId> Project::linkedGroup(ClipId id) const {
    const Clip* first = clip(id);
    if (!first) return {};
    // Link 0 means unlinked. Without this return, all unlinked clips would match each other as one
    // group.
    if (first->link == 0) return {id};
    std::vector<ClipId> group;
    for (const auto& track : tracks)
        for (const auto& item : track->items)
            if (auto* c = std::get_if<Clip>(&item); c && c->link == first->link)
                group.push_back(c->id);
    return group;
}

ClipId Project::newClipId() { return nextId_++; }

int64_t Project::newLink() { return nextLink_++; }

// Only ever raises the counter: with the next link at 5, reserving 9 makes it 10, and reserving 3
// after that leaves it at 10.
void Project::reserveLink(int64_t link) { nextLink_ = std::max(nextLink_, link + 1); }

int64_t Project::durationFrames() const {
    int64_t end = 0;
    for (const auto& track : tracks) {
        if (track->kind == TrackKind::Other) continue;
        end = std::max(end, frameAtUnits(track->kind, track->end()));
    }
    return end;
}

}  // namespace orxt
