// The edits of subtitle tracks: cues read from a file laid on new tracks, a
// cue added into free room, a cue's text, a track's style. Cues are clips, so
// they are trimmed, split, moved and deleted by the edits every clip has.
#include <QObject>

#include "edit_support.h"
#include "orxt/editor.h"
#include "orxt/subtitle_track.h"
#include "track_ops.h"

namespace orxt {

namespace {

// One refusal for both a track index out of range and a track of another kind.
Status notASubtitleTrack() { return Status::failure(QObject::tr("That is no subtitle track.")); }

}  // namespace

Status Editor::addSubtitles(const std::vector<SubtitleCue>& cues, const QString& name,
                            const SubtitleStyle& style, std::vector<size_t>* tracks) {
    if (Status s = checkSubtitleStyle(style); !s) return s;
    bool any = false;
    // One cue that starts at 0 or later and ends after its start is enough to go on; a list
    // without any is refused before an edit begins.
    for (const SubtitleCue& cue : cues) any = any || (cue.startMs >= 0 && cue.endMs > cue.startMs);
    if (!any) return Status::failure(QObject::tr("The file holds no cue that could be read."));
    std::vector<size_t> added;
    Status s = apply(QObject::tr("Import subtitles"), {}, [&](Project& project) {
        added = addSubtitleTracks(project, cues, name, style);
        return Status::success();
    });
    // The new track indices reach the caller only once the edit has succeeded, so after a failure
    // *tracks keeps what it held. A null pointer means the caller does not want them.
    if (s && tracks) *tracks = added;
    return s;
}

Status Editor::addCue(size_t track, int64_t startMs, int64_t endMs, const QString& text) {
    // The index is tested first because track() is then called with it.
    if (track >= project_.tracks.size() || project_.track(track).kind != TrackKind::Subtitle)
        return notASubtitleTrack();
    if (startMs < 0 || endMs <= startMs)
        return Status::failure(QObject::tr("A cue ends after it starts."));
    return apply(QObject::tr("Add cue"), {}, [&](Project& project) {
        Clip cue;
        cue.id = project.newClipId();
        // Subtitle tracks count in milliseconds, so times need no conversion: a cue from 1500 to
        // 4000 gets the span 0 with length 2500 and is placed at 1500.
        cue.source = Span{0, endMs - startMs};
        cue.text = text;
        return ops::placeClip(project, track, std::move(cue), startMs);
    });
}

Status Editor::setCueText(ClipId id, const QString& text) {
    auto at = edit::locate(project_, id);
    if (!at) return edit::noSuchClip();
    if (at->kind != TrackKind::Subtitle)
        return Status::failure(QObject::tr("Only a subtitle cue has its text edited here."));
    // The place was looked up in project_ and is used again on the project handed to the edit, so
    // both must have the same tracks and items in the same order. Going through editTrack keeps
    // the new text out of other holders of the track.
    return apply(QObject::tr("Cue text"), {}, [&](Project& project) {
        std::get<Clip>(project.editTrack(at->place.track).items[at->place.index]).text = text;
        return Status::success();
    });
}

Status Editor::setSubtitleStyle(size_t track, const SubtitleStyle& style) {
    if (track >= project_.tracks.size() || project_.track(track).kind != TrackKind::Subtitle)
        return notASubtitleTrack();
    if (Status s = checkSubtitleStyle(style); !s) return s;
    // Unlike the other edits here, this one passes a second text, which names the track: styling
    // track 2 and then track 3 gives two different texts.
    return apply(QObject::tr("Subtitle style"), QStringLiteral("subtitle style %1").arg(track),
                 [&](Project& project) {
                     project.editTrack(track).style = style;
                     return Status::success();
                 });
}

}  // namespace orxt
