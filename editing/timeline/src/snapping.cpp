/*
 * Moves a frame or a clip's start onto a nearby edge. The edges of all tracks but those of kind
 * Other are first turned into project frames, so that audio, video and subtitle positions compare
 * directly; the nearest one within the tolerance then gives an offset to add, or none.
 */
#include "orxt/snapping.h"

#include <algorithm>
#include <cstdlib>

namespace orxt {
namespace {

// Every edge of every item, in frames, and the playhead.
std::vector<int64_t> targets(const Project& project, const SnapOptions& options) {
    // The whole linked group is left out, or a moving clip would snap to its own old edges or its
    // partner's.
    std::vector<ClipId> ignored;
    if (options.ignore) ignored = project.linkedGroup(options.ignore);
    std::vector<int64_t> out;
    if (options.playhead) out.push_back(*options.playhead);
    for (const auto& track : project.tracks) {
        if (track->kind == TrackKind::Other) continue;
        int64_t at = 0;
        for (const auto& item : track->items) {
            const int64_t next = at + itemDuration(item);
            auto* clip = std::get_if<Clip>(&item);
            const bool skip =
                clip && std::find(ignored.begin(), ignored.end(), clip->id) != ignored.end();
            if (!skip && next != at) {
                out.push_back(project.frameAtUnits(track->kind, at));
                out.push_back(project.frameAtUnits(track->kind, next));
            }
            // Advances for skipped items too, since the edges after them depend on it.
            at = next;
        }
    }
    return out;
}

// The target nearest to frame within the tolerance, as an offset from it.
std::optional<int64_t> pull(const std::vector<int64_t>& targets, int64_t frame, int64_t tolerance) {
    std::optional<int64_t> best;
    for (int64_t t : targets) {
        const int64_t d = t - frame;
        if (std::llabs(d) > tolerance) continue;
        // Strictly nearer, so the first of two equal distances stays; the playhead, listed first,
        // wins ties.
        if (!best || std::llabs(d) < std::llabs(*best)) best = d;
    }
    return best;
}

}  // namespace

int64_t snapFrame(const Project& project, int64_t frame, const SnapOptions& options) {
    return frame + pull(targets(project, options), frame, options.toleranceFrames).value_or(0);
}

int64_t snapClipStart(const Project& project, int64_t start, int64_t length,
                      const SnapOptions& options) {
    const auto all = targets(project, options);
    const auto head = pull(all, start, options.toleranceFrames);
    const auto tail = pull(all, start + length, options.toleranceFrames);
    std::optional<int64_t> best = head;
    // For start 98, length 50 and edges at 100 and 149, the head is off by 2 and the tail by 1, so
    // the clip starts at 99. On a tie the head wins.
    if (tail && (!best || std::llabs(*tail) < std::llabs(*best))) best = tail;
    return std::max<int64_t>(0, start + best.value_or(0));
}

}  // namespace orxt
