// Relinking: the clips of a file that is gone (or moved) pointed at another
// file, as long as that file holds every clip's part of the old one.
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include "edit_support.h"
#include "orxt/editor.h"

namespace orxt {

namespace {

// Why the clip cannot play from the media, or success; `length` is the
// media's length in the track's units.
Status fitsMedia(const Clip& clip, TrackKind kind, const MediaInfo& m,
                 std::optional<int64_t> length) {
    const QString name = QFileInfo(m.path).fileName();
    if (kind == TrackKind::Video && !m.hasVideo)
        return Status::failure(QObject::tr("%1 has no picture for %2.").arg(name, clip.name));
    if (kind == TrackKind::Audio && !m.hasAudio)
        return Status::failure(QObject::tr("%1 has no sound for %2.").arg(name, clip.name));
    if (!length) return Status::failure(QObject::tr("%1 is too long.").arg(name));
    if (clip.source.start < 0 || clip.source.end() > *length)
        return Status::failure(
            QObject::tr("%1 is shorter than the part of the old file that %2 plays.")
                .arg(name, clip.name));
    return Status::success();
}

}  // namespace

Status Editor::relink(const QString& oldUrl, const MediaInfo& media) {
    const QString name = QFileInfo(media.path).fileName();
    if (media.path.isEmpty()) return Status::failure(QObject::tr("No file to relink to."));
    if (!media.duration.rate.valid() || media.duration.value <= 0)
        return Status::failure(QObject::tr("%1 has no length.").arg(name));
    return apply(QObject::tr("Relink %1").arg(name), {}, [&](Project& project) {
        bool found = false;
        for (size_t t = 0; t < project.tracks.size(); ++t) {
            const auto length =
                rescaleRounded(media.duration.value, media.duration.rate, project.trackRate(t));
            const TrackKind kind = project.track(t).kind;
            for (size_t i = 0; i < project.track(t).items.size(); ++i) {
                const auto* clip = std::get_if<Clip>(&project.track(t).items[i]);
                if (!clip || clip->mediaUrl != oldUrl) continue;
                if (Status s = fitsMedia(*clip, kind, media, length); !s) return s;
                // A failed check later on drops this copy of the project whole.
                Clip& changed = std::get<Clip>(project.editTrack(t).items[i]);
                changed.mediaUrl = QUrl::fromLocalFile(media.path).toString();
                changed.available = Span{0, *length};
                found = true;
            }
        }
        return found ? Status::success() : Status::failure(QObject::tr("No clip plays that file."));
    });
}

}  // namespace orxt
