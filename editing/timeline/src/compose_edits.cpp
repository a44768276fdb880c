// The edits of a clip's look and sound: stills and text as clips, the
// transform and its keyframes, volumes, mutes and fades.
#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <cmath>

#include "edit_support.h"
#include "orxt/editor.h"
#include "track_ops.h"

namespace orxt {
namespace {

Status checkVideoTrack(const Project& project, size_t track) {
    if (track >= project.tracks.size() || project.track(track).kind != TrackKind::Video)
        return Status::failure(QObject::tr("Pictures and text go on a video track."));
    return Status::success();
}

// Shared by addImage and addText, which both run it before the edit begins. `frame` is where the
// clip starts and may be 0; `frames` is its length and must be at least 1.
Status checkPlace(const Project& project, size_t track, int64_t frame, int64_t frames) {
    if (Status s = checkVideoTrack(project, track); !s) return s;
    if (frame < 0 || frames <= 0 || frames > (int64_t{1} << 40))
        return Status::failure(QObject::tr("A clip from frame 0 on, at least one frame long."));
    return Status::success();
}

// A clip's field changed through `change`, which may refuse.
Status changeClip(Project& project, ClipId id, const std::function<Status(Clip&)>& change) {
    // Looks the clip up in the project being edited, not in project_, and hands `change` the
    // stored clip itself, so its assignments take effect at once. A `change` that refuses should
    // do so before it assigns anything.
    auto place = project.find(id);
    if (!place) return edit::noSuchClip();
    Clip& clip = std::get<Clip>(project.editTrack(place->track).items[place->index]);
    return change(clip);
}

Status checkVolume(double volume) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The factor 16 is 20 * log10(16), about 24 dB.
    if (!(volume >= 0 && volume <= 16))
        return Status::failure(QObject::tr("A volume from 0 to 16 (+24 dB)."));
    return Status::success();
}

}  // namespace

Status Editor::addImage(const QString& path, size_t track, int64_t frame, int64_t frames) {
    if (Status s = checkPlace(project_, track, frame, frames); !s) return s;
    // Goes by the suffix in the name alone; the file is not opened here.
    if (!isImagePath(path))
        return Status::failure(
            QObject::tr("%1 is no picture (PNG, JPEG, SVG, WebP or BMP).").arg(path));
    // The empty merge key keeps each added clip a step of its own, as CommandStack never merges a
    // step without a key.
    return apply(QObject::tr("Add picture"), {}, [&](Project& project) {
        Clip clip;
        clip.id = project.newClipId();
        clip.name = QFileInfo(path).fileName();
        clip.mediaUrl = QUrl::fromLocalFile(path).toString();
        clip.media = MediaKind::Image;
        // The frame counts go in unconverted because checkPlace has made sure of a video track;
        // setClipSound has to convert for audio tracks. `available` is not set here, and the trims
        // test the end of the media only where it is.
        clip.source = Span{0, frames};
        return ops::placeClip(project, track, clip, frame);
    });
}

Status Editor::addText(const QString& text, const TextStyle& style, size_t track, int64_t frame,
                       int64_t frames) {
    if (Status s = checkPlace(project_, track, frame, frames); !s) return s;
    if (Status s = checkTextStyle(style); !s) return s;
    // Trimming serves this test only: text of nothing but blanks is refused, while other text is
    // stored with its outer blanks.
    if (text.trimmed().isEmpty()) return Status::failure(QObject::tr("A text clip needs text."));
    return apply(QObject::tr("Add text"), {}, [&](Project& project) {
        Clip clip;
        clip.id = project.newClipId();
        // The clip is named after the first line of its text, cut to 40 characters: a text of
        // "Hello" and "World" on two lines is named "Hello".
        clip.name = text.section(QLatin1Char('\n'), 0, 0).left(40);
        clip.media = MediaKind::Text;
        clip.text = text;
        clip.textStyle = style;
        clip.source = Span{0, frames};
        return ops::placeClip(project, track, clip, frame);
    });
}

Status Editor::setText(ClipId id, const QString& text, const TextStyle& style) {
    if (Status s = checkTextStyle(style); !s) return s;
    if (text.trimmed().isEmpty()) return Status::failure(QObject::tr("A text clip needs text."));
    return apply(QObject::tr("Edit text"), {}, [&](Project& project) {
        return changeClip(project, id, [&](Clip& clip) {
            // Tested inside the edit, where the clip is at hand, and before either field is
            // written.
            if (clip.media != MediaKind::Text)
                return Status::failure(QObject::tr("The clip is no text clip."));
            clip.text = text;
            clip.textStyle = style;
            return Status::success();
        });
    });
}

Status Editor::setTransform(ClipId id, const Transform& transform) {
    if (Status s = checkTransform(transform); !s) return s;
    // One key for each clip, such as "transform 7", so the many small changes of a drag fold into
    // one undo step.
    return apply(QObject::tr("Move picture"), QStringLiteral("transform %1").arg(id),
                 [&](Project& project) {
                     return changeClip(project, id, [&](Clip& clip) {
                         // The result of find can be used unchecked here, because changeClip has
                         // already found the same id in the same project.
                         if (project.track(project.find(id)->track).kind != TrackKind::Video)
                             return Status::failure(QObject::tr("Only pictures have a place."));
                         clip.transform = transform;
                         return Status::success();
                     });
                 });
}

Status Editor::setKeys(ClipId id, std::vector<TransformKey> keys) {
    // An empty list passes and takes the animation away: transformAt then falls back to the clip's
    // still transform.
    if (Status s = checkKeys(keys); !s) return s;
    // The same key as setTransform's: a drag over a keyframed clip is one step too.
    return apply(QObject::tr("Keyframes"), QStringLiteral("transform %1").arg(id),
                 [&](Project& project) {
                     return changeClip(project, id, [&](Clip& clip) {
                         if (project.track(project.find(id)->track).kind != TrackKind::Video)
                             return Status::failure(QObject::tr("Only pictures have keyframes."));
                         clip.keys = keys;
                         return Status::success();
                     });
                 });
}

Status Editor::setClipSound(ClipId id, double volume, bool mute, int64_t fadeInFrames,
                            int64_t fadeOutFrames) {
    if (Status s = checkVolume(volume); !s) return s;
    if (fadeInFrames < 0 || fadeOutFrames < 0)
        return Status::failure(QObject::tr("A fade of no frames or more."));
    if (!project_.find(id)) return edit::noSuchClip();
    return apply(
        QObject::tr("Clip sound"), QStringLiteral("sound %1").arg(id), [&](Project& project) {
            // Counts the audio clips changed. `id` may name the picture: the settings go to the
            // audio clips of its linked group, and clips on other kinds of track are passed over.
            int sounds = 0;
            for (ClipId member : project.linkedGroup(id)) {
                const size_t track = project.find(member)->track;
                if (project.track(track).kind != TrackKind::Audio) continue;
                ++sounds;
                // Fades arrive in timeline frames but are stored in the audio track's units, the
                // same units as the clip's duration they are compared with.
                const int64_t in = project.unitsAtFrame(TrackKind::Audio, fadeInFrames);
                const int64_t out = project.unitsAtFrame(TrackKind::Audio, fadeOutFrames);
                Status s = changeClip(project, member, [&](Clip& clip) {
                    // The two fades may meet but not overlap: in a clip of 100 units, 60 and 40
                    // pass, while 60 and 50 are refused.
                    if (in + out > clip.source.duration)
                        return Status::failure(
                            QObject::tr("Fades longer than the clip (%1 frames).")
                                .arg(project.frameAtUnits(TrackKind::Audio, clip.source.duration)));
                    clip.volume = volume;
                    clip.mute = mute;
                    clip.fadeIn = in;
                    clip.fadeOut = out;
                    return Status::success();
                });
                if (!s) return s;
            }
            // Without this a picture with no linked sound would report success though nothing was
            // changed.
            if (sounds == 0) return Status::failure(QObject::tr("The clip has no sound."));
            return Status::success();
        });
}

Status Editor::setTrackSound(size_t track, double volume, bool mute) {
    if (Status s = checkVolume(volume); !s) return s;
    if (track >= project_.tracks.size() || project_.track(track).kind != TrackKind::Audio)
        return Status::failure(QObject::tr("Only an audio track has a volume."));
    // The words "track sound" keep this key apart from a clip's "sound" key, so track 2 and clip 2
    // never merge into one step.
    return apply(QObject::tr("Track sound"), QStringLiteral("track sound %1").arg(track),
                 [&](Project& project) {
                     Track& t = project.editTrack(track);
                     t.volume = volume;
                     t.mute = mute;
                     return Status::success();
                 });
}

Status Editor::setTrackMute(size_t track, bool mute) {
    // One flag serves both kinds of track: on a video track `mute` means hidden. Other kinds of
    // track are refused.
    if (track >= project_.tracks.size() || (project_.track(track).kind != TrackKind::Video &&
                                            project_.track(track).kind != TrackKind::Audio))
        return Status::failure(QObject::tr("Only a video or an audio track is hidden or muted."));
    // The kind is read before the edit because it chooses the step's text.
    const bool video = project_.track(track).kind == TrackKind::Video;
    return apply(video ? (mute ? QObject::tr("Hide track") : QObject::tr("Show track"))
                       : (mute ? QObject::tr("Mute track") : QObject::tr("Unmute track")),
                 {}, [&](Project& project) {
                     project.editTrack(track).mute = mute;
                     return Status::success();
                 });
}

}  // namespace orxt
