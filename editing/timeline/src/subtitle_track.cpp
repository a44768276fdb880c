/*
 * Checks and scales subtitle styles, and turns lists of cues into subtitle tracks and back.
 * addSubtitleTracks lays cues out as clips with gaps between them and opens a further track where
 * cues overlap. subtitleCues walks one track and adds up item lengths to recover the times. Times
 * are in milliseconds.
 */
#include "orxt/subtitle_track.h"

#include <QObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace orxt {

bool operator==(const SubtitleStyle& a, const SubtitleStyle& b) {
    return a.font == b.font && a.sizePx == b.sizePx && a.color == b.color &&
           a.outlineColor == b.outlineColor && a.outlinePx == b.outlinePx && a.box == b.box &&
           a.boxColor == b.boxColor && a.boxPaddingPx == b.boxPaddingPx && a.centerX == b.centerX &&
           a.bottomY == b.bottomY && a.lineSpacingPercent == b.lineSpacingPercent;
}

// Stops at the first value out of range, so one message comes back. Box colour and padding are
// checked even when the box is off. A colour needs all eight hex digits: #80FF0000 passes, #FF0000
// does not.
Status checkSubtitleStyle(const SubtitleStyle& s) {
    static const QRegularExpression colour(QStringLiteral("^#[0-9a-fA-F]{8}$"));
    if (s.font.trimmed().isEmpty())
        return Status::failure(QObject::tr("A subtitle font has a name."));
    if (s.sizePx < 1 || s.sizePx > 1000)
        return Status::failure(QObject::tr("A subtitle size from 1 to 1000 pixels."));
    for (const QString* c : {&s.color, &s.outlineColor, &s.boxColor})
        if (!colour.match(*c).hasMatch())
            return Status::failure(QObject::tr("\"%1\" is no colour (#AARRGGBB).").arg(*c));
    if (s.outlinePx < 0 || s.outlinePx > 100 || s.boxPaddingPx < 0 || s.boxPaddingPx > 1000)
        return Status::failure(
            QObject::tr("A subtitle outline up to 100 and box padding up to 1000 pixels."));
    if (s.centerX < 0 || s.centerX > 1000 || s.bottomY < 0 || s.bottomY > 1000)
        return Status::failure(QObject::tr("A subtitle position inside the frame (0 to 1000)."));
    if (s.lineSpacingPercent < 50 || s.lineSpacingPercent > 400)
        return Status::failure(QObject::tr("A subtitle line spacing from 50 to 400%."));
    return Status::success();
}

// The default sizes are taken as meant for a frame 1080 high and scaled in proportion: 10 pixels
// become 20 at 2160 and 5 at 540. Nothing rounds below 1, and the caps are the upper limits
// checkSubtitleStyle accepts. A height of zero or less gives the defaults unscaled.
SubtitleStyle defaultSubtitleStyleFor(int frameHeight) {
    SubtitleStyle style;
    if (frameHeight <= 0) return style;
    auto scaled = [frameHeight](int px) {
        return std::max(1, static_cast<int>(std::lround(double(px) * frameHeight / 1080)));
    };
    style.sizePx = std::min(1000, scaled(style.sizePx));
    style.outlinePx = std::min(100, scaled(style.outlinePx));
    style.boxPaddingPx = std::min(1000, scaled(style.boxPaddingPx));
    return style;
}

std::vector<SubtitleCue> subtitleCues(const Track& track) {
    std::vector<SubtitleCue> cues;
    // Items carry no start of their own: `at` is the sum of the lengths before, so items that are
    // not clips must be counted too.
    int64_t at = 0;
    for (const Item& item : track.items) {
        const int64_t length = itemDuration(item);
        if (auto* clip = std::get_if<Clip>(&item)) cues.push_back({at, at + length, clip->text});
        at += length;
    }
    return cues;
}

std::vector<size_t> addSubtitleTracks(Project& project, const std::vector<SubtitleCue>& cues,
                                      const QString& name, const SubtitleStyle& style) {
    std::vector<SubtitleCue> sorted;
    for (const SubtitleCue& cue : cues)
        if (cue.startMs >= 0 && cue.endMs > cue.startMs) sorted.push_back(cue);
    std::stable_sort(sorted.begin(), sorted.end(), [](const SubtitleCue& a, const SubtitleCue& b) {
        return a.startMs < b.startMs;
    });

    std::vector<size_t> added;
    std::vector<int64_t> laneEnd;
    for (const SubtitleCue& cue : sorted) {
        // The first lane that is free at the cue's start takes it. Cues 0-2000, 1000-3000 and
        // 2000-4000 go to lanes 0, 1 and 0, as a cue may start exactly where the last one ends.
        size_t lane = 0;
        while (lane < laneEnd.size() && laneEnd[lane] > cue.startMs) ++lane;
        if (lane == laneEnd.size()) {
            const QString trackName =
                lane == 0 ? name : QStringLiteral("%1 %2").arg(name).arg(lane + 1);
            added.push_back(project.addTrack(TrackKind::Subtitle, trackName));
            project.editTrack(added.back()).style = style;
            laneEnd.push_back(0);
        }
        Track& track = project.editTrack(added[lane]);
        // laneEnd is also the length of the lane's track so far, so the gap fills just the
        // difference: the cue at 1000 on a new lane gets a gap of 1000 before it.
        if (cue.startMs > laneEnd[lane])
            track.items.push_back(Gap{cue.startMs - laneEnd[lane], {}});
        Clip clip;
        clip.id = project.newClipId();
        clip.source = Span{0, cue.endMs - cue.startMs};
        clip.text = cue.text;
        track.items.push_back(std::move(clip));
        laneEnd[lane] = cue.endMs;
    }
    return added;
}

}  // namespace orxt
