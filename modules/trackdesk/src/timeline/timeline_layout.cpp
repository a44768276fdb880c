/*
 * Turns a project into rows of boxes in project frames, which the lookups then search without
 * going back to the project. rebuild does all the conversion and must run after each edit for the
 * answers to match. It replaces the rows, so row indices and the pointer from clipAt hold only
 * until the next rebuild, while find and findTransition return copies.
 */
#include "timeline_layout.h"

#include <algorithm>

namespace trackdesk {
namespace {

using orxt::TrackKind;

// Top to bottom: the order tracks of each kind are shown in.
std::vector<size_t> rowOrder(const orxt::Project& project) {
    // Gathers track indices kind by kind. For tracks video 0, audio 1, video 2 the order is 2, 0,
    // 1: the later video track on top, the audio below.
    std::vector<size_t> order;
    auto add = [&](TrackKind kind, bool lastOnTop) {
        std::vector<size_t> of;
        for (size_t i = 0; i < project.tracks.size(); ++i)
            if (project.tracks[i]->kind == kind) of.push_back(i);
        if (lastOnTop) std::reverse(of.begin(), of.end());
        order.insert(order.end(), of.begin(), of.end());
    };
    add(TrackKind::Subtitle, true);
    add(TrackKind::Video, true);
    add(TrackKind::Audio, false);
    add(TrackKind::Other, false);
    return order;
}

}  // namespace

int TimelineLayout::heightOf(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video:
            return 64;
        case TrackKind::Audio:
            return 48;
        case TrackKind::Subtitle:
            return 30;
        case TrackKind::Other:
            break;
    }
    return 24;
}

// Walks each track once, adding up durations in the track's own units. Items that are neither
// clips nor usable transitions only move the position on, and tracks of kind Other get a row
// without boxes.
void TimelineLayout::rebuild(const orxt::Project& project) {
    rows_.clear();
    height_ = 0;
    durationFrames_ = project.durationFrames();
    for (size_t index : rowOrder(project)) {
        const orxt::Track& track = project.track(index);
        TrackRow row;
        row.track = index;
        row.kind = track.kind;
        row.name = track.name;
        // Each row starts where the one above ends: a subtitle row and two video rows have their
        // tops at 0, 30 and 94.
        row.top = height_;
        row.height = heightOf(track.kind);
        row.mute = track.mute;
        int64_t at = 0;
        for (size_t i = 0; i < track.items.size(); ++i) {
            const int64_t next = at + orxt::itemDuration(track.items[i]);
            // A transition gets a box only between two clips. The checks on i come before the
            // neighbours are read, which keeps i - 1 and i + 1 within the track.
            if (const auto* t = std::get_if<orxt::Transition>(&track.items[i]);
                t && track.kind != TrackKind::Other && i > 0 && i + 1 < track.items.size() &&
                std::holds_alternative<orxt::Clip>(track.items[i - 1]) &&
                std::holds_alternative<orxt::Clip>(track.items[i + 1])) {
                const auto frame = [&](int64_t units) {
                    return project.frameAtUnits(track.kind, units);
                };
                row.transitions.push_back(TransitionBox{
                    frame(at - t->inOffset), frame(at + t->outOffset), frame(at),
                    std::get<orxt::Clip>(track.items[i - 1]).id, t->kind, t->direction});
            }
            if (const auto* clip = std::get_if<orxt::Clip>(&track.items[i]);
                clip && track.kind != TrackKind::Other) {
                // Both ends are converted from the running total instead of adding up rounded
                // lengths, so rounding does not build up along the track. A clip shorter than a
                // frame still gets one frame, or it would have no width to draw or hit.
                const int64_t start = project.frameAtUnits(track.kind, at);
                const int64_t end = std::max(start + 1, project.frameAtUnits(track.kind, next));
                row.clips.push_back(ClipBox{start, end, clip->id, i});
            }
            at = next;
        }
        height_ += row.height;
        rows_.push_back(std::move(row));
    }
}

// The bottom is exclusive, so a y on the border belongs to the lower row. Above the first row or
// below the last there is none.
std::optional<size_t> TimelineLayout::rowAt(int y) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (y >= rows_[i].top && y < rows_[i].bottom()) return i;
    return std::nullopt;
}

std::optional<size_t> TimelineLayout::rowOfTrack(size_t track) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].track == track) return i;
    return std::nullopt;
}

// Two binary searches: the first clip ending after first, then the first from there starting at
// last or later. For clips [0, 10), [10, 20) and [30, 40), the range [10, 30) gives {1, 2}, just
// the middle one. Equal indices mean no clip. The row is not checked and must be a valid index.
std::pair<size_t, size_t> TimelineLayout::clipsBetween(size_t row, int64_t first,
                                                       int64_t last) const {
    const auto& clips = rows_[row].clips;
    // Clips are in order and do not overlap, so their ends are in order too.
    auto from = std::upper_bound(clips.begin(), clips.end(), first,
                                 [](int64_t f, const ClipBox& c) { return f < c.end; });
    auto to = std::lower_bound(from, clips.end(), last,
                               [](const ClipBox& c, int64_t l) { return c.start < l; });
    return {static_cast<size_t>(from - clips.begin()), static_cast<size_t>(to - clips.begin())};
}

// Asks for a range of one frame. With those same clips, frame 25 lies in the gap and gives null.
const ClipBox* TimelineLayout::clipAt(size_t row, int64_t frame) const {
    const auto [from, to] = clipsBetween(row, frame, frame + 1);
    return from < to ? &rows_[row].clips[from] : nullptr;
}

// Looks through every row, as the clip's id does not tell which track it is on.
std::optional<std::pair<size_t, TransitionBox>> TimelineLayout::findTransition(
    orxt::ClipId before) const {
    for (size_t r = 0; r < rows_.size(); ++r)
        for (const TransitionBox& box : rows_[r].transitions)
            if (box.before == before) return std::make_pair(r, box);
    return std::nullopt;
}

std::optional<std::pair<size_t, ClipBox>> TimelineLayout::find(orxt::ClipId id) const {
    for (size_t r = 0; r < rows_.size(); ++r)
        for (const ClipBox& box : rows_[r].clips)
            if (box.id == id) return std::make_pair(r, box);
    return std::nullopt;
}

}  // namespace trackdesk
