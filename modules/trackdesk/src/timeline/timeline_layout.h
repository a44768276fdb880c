#pragma once
// Where every track and clip of a project sits on the timeline screen,
// worked out once per edit so that painting and hit tests only look up: the
// rows from top to bottom (subtitle tracks, then video tracks with the last
// one on top, then audio tracks, then tracks of kinds the editor does not
// edit), and each row's clips in project frames, in order of their start.

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "orxt/project.h"

namespace trackdesk {

struct ClipBox {
    int64_t start = 0;  // project frames: the first frame and the one after the last
    int64_t end = 0;
    orxt::ClipId id = 0;
    size_t item = 0;  // its index on the track
};

// A transition over the cut between two clips of a row.
struct TransitionBox {
    int64_t start = 0;  // project frames it covers: [start, end)
    int64_t end = 0;
    int64_t cut = 0;
    orxt::ClipId before = 0;  // the clip before the cut, which names it in the edits
    orxt::TransitionKind kind = orxt::TransitionKind::Dissolve;
    orxt::WipeDirection direction = orxt::WipeDirection::LeftToRight;
};

struct TrackRow {
    size_t track = 0;  // index in the project
    orxt::TrackKind kind = orxt::TrackKind::Video;
    QString name;
    int top = 0;  // below the ruler
    int height = 0;
    std::vector<ClipBox> clips;              // by start; clips on a track never overlap
    std::vector<TransitionBox> transitions;  // by cut
    bool mute = false;                       // a hidden video track, a muted audio one
    int bottom() const { return top + height; }
};

class TimelineLayout {
public:
    static int heightOf(orxt::TrackKind kind);

    void rebuild(const orxt::Project& project);

    const std::vector<TrackRow>& rows() const { return rows_; }
    int height() const { return height_; }
    int64_t durationFrames() const { return durationFrames_; }

    // The row at y (below the ruler), if any.
    std::optional<size_t> rowAt(int y) const;
    // The row of a project track.
    std::optional<size_t> rowOfTrack(size_t track) const;
    // The clip of the row holding `frame`.
    const ClipBox* clipAt(size_t row, int64_t frame) const;
    // The clips of the row that reach into [first, last): a range of indices.
    std::pair<size_t, size_t> clipsBetween(size_t row, int64_t first, int64_t last) const;
    // The transition named by the clip before it: its row and box.
    std::optional<std::pair<size_t, TransitionBox>> findTransition(orxt::ClipId before) const;
    // Where a clip is: its row and box.
    std::optional<std::pair<size_t, ClipBox>> find(orxt::ClipId id) const;

private:
    std::vector<TrackRow> rows_;
    int height_ = 0;
    int64_t durationFrames_ = 0;
};

}  // namespace trackdesk
