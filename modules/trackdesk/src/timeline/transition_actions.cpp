/*
 * Finds the cuts where two clips of a timeline row meet, and adds transitions there or changes
 * their length. A cut is named by the id of the clip before it: the two finders return that id and
 * the two edits take it. Both edits first ask the session's editor how much room the cut has,
 * refuse when there is none, and hand session.edit() that room instead of the length asked for.
 */
#include "transition_actions.h"

#include <algorithm>
#include <cmath>

#include "project_session.h"
#include "texts.h"
#include "timeline_scale.h"

namespace trackdesk {
namespace {

// Two clips of a row that meet: the first ends where the second starts, with
// nothing but a transition between them on the track.
bool meet(const ClipBox& a, const ClipBox& b) {
    // A transition takes an item position of its own, so clips at items 3 and 5 can still meet
    // around item 4; equal frames rule out a gap there.
    return a.end == b.start && (b.item == a.item + 1 || b.item == a.item + 2);
}

QString shortenedNote(int64_t frames) {
    return translated("The transition is %1 frames: the clips' media has no more beyond the cut",
                      "transition_shortened")
        .arg(frames);
}

orxt::Status noRoom() {
    return orxt::Status::failure(
        translated("No room for a transition: the clips' media ends at the cut (trim them to "
                   "leave some)",
                   "transition_no_room"));
}

}  // namespace

QRectF transitionRect(const TrackRow& row, const TransitionBox& box, const TimelineScale& scale) {
    double left = scale.xAt(box.start), right = scale.xAt(box.end);
    if (right - left < kMinTransitionWidth) {
        // Widened around the cut, not the box's own middle: with the cut at x = 100, a box 4
        // pixels wide becomes 95 to 105.
        const double middle = scale.xAt(box.cut);
        left = middle - kMinTransitionWidth / 2;
        right = middle + kMinTransitionWidth / 2;
    }
    const double top = row.top + row.height / 2.0;
    return QRectF(left, top, right - left, row.bottom() - 2 - top);
}

std::optional<orxt::ClipId> cutNear(const TimelineLayout& layout, int64_t frame,
                                    int64_t tolerance) {
    // Audio rows are searched only when no video row has a cut within tolerance, even if an audio
    // cut is nearer.
    for (orxt::TrackKind kind : {orxt::TrackKind::Video, orxt::TrackKind::Audio}) {
        std::optional<orxt::ClipId> best;
        // One past the tolerance, so the strict comparison below still accepts a cut exactly
        // `tolerance` frames away; on a tie the first one found stays.
        int64_t nearest = tolerance + 1;
        for (const TrackRow& row : layout.rows()) {
            if (row.kind != kind) continue;
            for (size_t i = 0; i + 1 < row.clips.size(); ++i) {
                const int64_t d = std::abs(row.clips[i].end - frame);
                if (meet(row.clips[i], row.clips[i + 1]) && d < nearest) {
                    nearest = d;
                    best = row.clips[i].id;
                }
            }
        }
        if (best) return best;
    }
    return std::nullopt;
}

std::optional<orxt::ClipId> cutBeside(const TimelineLayout& layout, size_t rowIndex,
                                      int64_t frame) {
    // The row index is not checked here, so it must be one of the layout's rows.
    const auto& clips = layout.rows()[rowIndex].clips;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (frame < clips[i].start || frame >= clips[i].end) continue;
        // In a clip from 0 to 100, frame 49 prefers the cut at its start and frame 50 the one at
        // its end.
        const bool later = frame >= (clips[i].start + clips[i].end) / 2;
        const bool after = i + 1 < clips.size() && meet(clips[i], clips[i + 1]);
        const bool before = i > 0 && meet(clips[i - 1], clips[i]);
        // With a cut at one end only, that one is taken whichever half the frame is in.
        if (after && (later || !before)) return clips[i].id;
        if (before) return clips[i - 1].id;
        return std::nullopt;
    }
    return std::nullopt;
}

int64_t defaultTransitionFrames(const orxt::Project& project) {
    const orxt::Rate rate = project.format.frameRate;
    // Rounded to whole frames, so 30000/1001 gives 30; a rate below one still gives a frame.
    return std::max<int64_t>(1, std::llround(static_cast<double>(rate.num) / rate.den));
}

orxt::Status addTransitionAt(ProjectSession& session, orxt::ClipId before, int64_t frames,
                             orxt::TransitionKind kind, orxt::WipeDirection direction,
                             QString* note) {
    const int64_t room = session.editor().transitionRoom(before, frames);
    if (room <= 0) return noRoom();
    // `note` may be null, and is left untouched when the full length fits.
    if (room < frames && note) *note = shortenedNote(room);
    return session.edit(
        [&](orxt::Editor& e) { return e.addTransition(before, room, kind, direction); });
}

orxt::Status resizeTransition(ProjectSession& session, orxt::ClipId before, int64_t frames,
                              QString* note) {
    // A length dragged to zero or below becomes one frame.
    frames = std::max<int64_t>(1, frames);
    const int64_t room = session.editor().transitionRoom(before, frames);
    if (room <= 0) return noRoom();
    if (room < frames && note) *note = shortenedNote(room);
    return session.edit([&](orxt::Editor& e) { return e.setTransitionLength(before, room); });
}

}  // namespace trackdesk
