// Recorded takes on the timeline: each on a track of its own at the sample
// it was recorded at, or punched into a range of a track.
#include <QFileInfo>
#include <QObject>

#include "edit_support.h"
#include "orxt/editor.h"
#include "track_ops.h"

namespace orxt {

namespace {

Status checkTake(const MediaInfo& take) {
    if (Status status = edit::checkMedia(take); !status) return status;
    if (!take.hasAudio)
        return Status::failure(
            QObject::tr("%1 has no sound to record.").arg(QFileInfo(take.path).fileName()));
    return Status::success();
}

// The take's clip when it starts at project sample `takeStart`, cut to the
// project samples [from, to) (the whole take when they hold it).
Result<Clip> takeClip(Project& project, const MediaInfo& take, int64_t takeStart, int64_t from,
                      int64_t to) {
    Span available;
    auto range = edit::sourceRange(take, Rate{project.format.sampleRate, 1}, &available);
    if (!range) return range.status();
    const Span whole = range.value();
    const int64_t start = std::max(from, takeStart);
    const int64_t end = std::min(to, takeStart + whole.duration);
    if (end <= start)
        return Status::failure(QObject::tr("The take holds nothing of that stretch."));
    const Span source{whole.start + (start - takeStart), end - start};
    return edit::clipOf(project, take, source, available);
}

}  // namespace

Status Editor::addTake(const MediaInfo& take, int64_t atSample) {
    if (Status status = checkTake(take); !status) return status;
    return apply(QObject::tr("Record take"), {}, [&](Project& project) {
        auto clip = takeClip(project, take, atSample, 0, INT64_MAX);
        if (!clip) return clip.status();
        size_t audioTracks = 0;
        for (const auto& track : project.tracks) audioTracks += track->kind == TrackKind::Audio;
        const size_t track =
            project.addTrack(TrackKind::Audio, QObject::tr("Audio %1").arg(audioTracks + 1));
        // A voice: the music tracks drop under it.
        setDuckingOf(project.editTrack(track), Ducking{DuckRole::Voice});
        return ops::placeClip(project, track, clip.value(), std::max<int64_t>(atSample, 0));
    });
}

Status Editor::punchTake(size_t track, const MediaInfo& take, int64_t takeStart, int64_t from,
                         int64_t to) {
    if (Status status = checkTake(take); !status) return status;
    if (track >= project_.tracks.size() || project_.track(track).kind != TrackKind::Audio)
        return Status::failure(QObject::tr("A take is punched into an audio track."));
    if (from < 0 || to <= from)
        return Status::failure(QObject::tr("The marks hold no stretch to punch in."));
    return apply(QObject::tr("Punch in take"), {}, [&](Project& project) {
        auto clip = takeClip(project, take, takeStart, from, to);
        if (!clip) return clip.status();
        // What the take does not reach stays: only its own stretch is replaced.
        const int64_t at = std::max(from, takeStart);
        if (Status s = ops::clearRange(project, track, at, at + clip.value().source.duration); !s)
            return s;
        return ops::placeClip(project, track, clip.value(), at);
    });
}

}  // namespace orxt
