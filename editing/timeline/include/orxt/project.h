#pragma once
// The project: its format and its tracks of clips, gaps and transitions, as
// the .otio file holds them. Positions on a track are implicit, as in the
// file: each item starts where the one before it ends (a transition takes no
// time of its own; it overlaps its neighbours). Every time is a whole count
// of the track's units: frames at the project rate on a video track, samples
// at the project's sample rate on an audio track, milliseconds (the unit of
// subtitle files) on a subtitle track.
//
// Tracks are shared between copies of a Project and copied on the first
// write (editTrack), so a copy of the whole project (an undo step) costs one
// pointer per track; only the tracks an edit touches are duplicated.
//
// Each object keeps the JSON it was read from (`raw`): what this model does
// not know (other tools' metadata, effects, markers, schemas it does not
// edit) is written back as it was.

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "orxt/compositing.h"
#include "orxt/rational.h"
#include "orxt/status.h"

namespace orxt {

using ClipId = uint64_t;

// Other: a track of a kind or schema this model does not edit, kept whole.
enum class TrackKind { Video, Audio, Other, Subtitle };

struct ProjectFormat {
    int width = 1920;
    int height = 1080;
    Rate frameRate{25, 1};
    int sampleRate = 48000;
    // Set once taken from a video clip or read from a file: the first video
    // clip added no longer changes it.
    bool fixed = false;

    friend bool operator==(const ProjectFormat& a, const ProjectFormat& b);
};

// Whether a format is one the editor can work in, and if not, why.
Status checkFormat(const ProjectFormat& format);

// A range of a source in the track's units: start and length.
struct Span {
    int64_t start = 0;
    int64_t duration = 0;
    int64_t end() const { return start + duration; }
    friend bool operator==(Span a, Span b) {
        return a.start == b.start && a.duration == b.duration;
    }
};

struct Clip {
    ClipId id = 0;  // this session's handle; not saved
    QString name;
    QString mediaUrl;               // as the file says: an absolute path or a file:// URL
    std::optional<Span> available;  // the media's own range, when known
    Span source;                    // the part of the media the clip plays
    int64_t link = 0;               // clips sharing a non-zero link trim, split and move together
    double volume = 1.0;
    QString text;  // a subtitle cue's or a text clip's (lines split by '\n')
    MediaKind media = MediaKind::Movie;
    TextStyle textStyle;  // a text clip's
    // The picture's place (video tracks); keys, when there are any, animate it.
    Transform transform;
    std::vector<TransformKey> keys;
    // The sound (audio tracks): muted, or faded in and out over that many
    // units from its edges.
    bool mute = false;
    int64_t fadeIn = 0;
    int64_t fadeOut = 0;
    QJsonObject raw;

    // The transform at source frame `frame` (see compositing.h).
    Transform transformAt(int64_t frame) const { return orxt::transformAt(transform, keys, frame); }
};

struct Gap {
    int64_t duration = 0;
    QJsonObject raw;
};

struct Transition {
    QString type = QStringLiteral("SMPTE_Dissolve");
    TransitionKind kind = TransitionKind::Dissolve;
    WipeDirection direction = WipeDirection::LeftToRight;  // a wipe's
    int64_t inOffset = 0;   // how far it reaches into the item before it
    int64_t outOffset = 0;  // how far it reaches into the item after it
    QJsonObject raw;
};

// An item of a schema this model does not edit (a nested stack, another
// tool's own): kept whole, holding its place and length on the track.
struct Foreign {
    int64_t duration = 0;
    QJsonObject raw;
};

using Item = std::variant<Clip, Gap, Transition, Foreign>;

// The time an item takes on its track (none for a transition).
int64_t itemDuration(const Item& item);

// How a subtitle track's cues look. Sizes are pixels of a frame of the
// project's height, positions thousandths of the frame, colours "#AARRGGBB".
struct SubtitleStyle {
    QString font = QStringLiteral("Noto Sans CJK SC");
    int sizePx = 48;
    QString color = QStringLiteral("#ffffffff");
    QString outlineColor = QStringLiteral("#ff000000");
    int outlinePx = 2;
    bool box = false;  // a background box behind each line
    QString boxColor = QStringLiteral("#80000000");
    int boxPaddingPx = 8;
    int centerX = 500;             // the middle of the lines, in thousandths of the width
    int bottomY = 920;             // the bottom of the last line, in thousandths of the height
    int lineSpacingPercent = 120;  // of the font size, from one baseline to the next

    friend bool operator==(const SubtitleStyle& a, const SubtitleStyle& b);
};

// Whether every field of a style is in its range, and if not, which is not.
Status checkSubtitleStyle(const SubtitleStyle& style);

struct Track {
    TrackKind kind = TrackKind::Video;
    QString name;
    std::vector<Item> items;  // on a subtitle track, its cues as clips between gaps
    SubtitleStyle style;      // a subtitle track's
    double volume = 1.0;      // an audio track's gain, over its clips' own
    bool mute = false;        // an audio track not heard, a video track not drawn
    QJsonObject raw;          // for TrackKind::Other, the whole child of the stack

    int64_t end() const;
    // The start of items[index].
    int64_t startOf(size_t index) const;
};

struct ClipPlace {
    size_t track = 0;
    size_t index = 0;
};

struct Project {
    ProjectFormat format;
    std::vector<std::shared_ptr<Track>> tracks;
    QJsonObject raw;       // the Timeline object
    QJsonObject rawStack;  // its Stack of tracks

    const Track& track(size_t index) const { return *tracks[index]; }
    // The track to change: a copy of its own first if another Project shares it.
    Track& editTrack(size_t index);
    size_t addTrack(TrackKind kind, const QString& name);
    // The first track of that kind, if any.
    std::optional<size_t> firstTrack(TrackKind kind) const;

    // Units a second on that track, and on tracks of that kind.
    Rate trackRate(size_t track) const;
    Rate unitRate(TrackKind kind) const;
    // A project frame on a track of this kind, and back (nearest unit).
    int64_t unitsAtFrame(TrackKind kind, int64_t frame) const;
    int64_t frameAtUnits(TrackKind kind, int64_t units) const;

    std::optional<ClipPlace> find(ClipId id) const;
    const Clip* clip(ClipId id) const;
    // The clip and those linked to it.
    std::vector<ClipId> linkedGroup(ClipId id) const;
    // A fresh id for a new clip or link.
    ClipId newClipId();
    int64_t newLink();
    // A link read from a file: newLink() gives none that is already used.
    void reserveLink(int64_t link);

    // The project's length in frames (the end of its longest track).
    int64_t durationFrames() const;

private:
    ClipId nextId_ = 1;
    int64_t nextLink_ = 1;
};

}  // namespace orxt
