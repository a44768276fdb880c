/*
 * Carries out edits on a copy of the project and keeps that copy only if the edit succeeds and
 * changed something. The public edits check their arguments first, then hand Editor::apply a
 * function that works on the copy; apply records the states before and after in history_, from
 * which undo and redo restore project_. Adding and inserting files both run through appendMedia,
 * which checks a file, may fix the project format from it, finds or makes the tracks and places a
 * picture clip, a sound clip or a linked pair. Video positions count frames and audio positions
 * count samples, so the code converts wherever the two meet.
 */
#include "orxt/editor.h"

#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <algorithm>

#include "edit_support.h"
#include "orxt/compositing.h"
#include "track_ops.h"

namespace orxt {

namespace edit {

// Keeps the order in which clips first turn up. Two clips of one group each bring in the whole
// group, hence the search before adding.
std::vector<ClipId> withLinked(const Project& project, const std::vector<ClipId>& clips) {
    std::vector<ClipId> all;
    for (ClipId id : clips)
        for (ClipId member : project.linkedGroup(id))
            if (std::find(all.begin(), all.end(), member) == all.end()) all.push_back(member);
    return all;
}

}  // namespace edit

Editor::Editor() = default;

Editor::Editor(Project project) : project_(std::move(project)) {}

// A failed edit returns before history_ or project_ is touched, so the functions passed in may
// stop halfway and leave their copy half done.
Status Editor::apply(const QString& text, const QString& mergeKey,
                     const std::function<Status(Project&)>& edit) {
    // Tracks are held by pointer, so this copy shares them with project_ until the edit asks for
    // one to write to.
    Project next = project_;
    if (Status status = edit(next); !status) return status;
    // Only the format, the number of tracks and the track pointers count as a change. An edit that
    // altered nothing but some other part of the project would be dropped below.
    bool changed =
        !(next.format == project_.format) || next.tracks.size() != project_.tracks.size();
    for (size_t i = 0; i < next.tracks.size(); ++i) {
        // A track an edit wrote to is a copy of its own by now.
        if (i < project_.tracks.size() && next.tracks[i] == project_.tracks[i]) continue;
        // This writes to the track in place, so shared tracks must be skipped above: changing one
        // would also change project_ and the states in history_ that hold it. A track written to
        // counts as changed even if its contents came out equal.
        ops::normalize(*next.tracks[i]);
        changed = true;
    }
    if (!changed) return Status::success();
    // Must come before the move below, as the command needs both the old project_ and a whole
    // `next`.
    history_.push(Command{text, mergeKey, project_, next});
    project_ = std::move(next);
    return Status::success();
}

// A null from the history leaves project_ as it is and gives false.
bool Editor::undo() {
    const Project* before = history_.undo();
    if (before) project_ = *before;
    return before != nullptr;
}

bool Editor::redo() {
    const Project* after = history_.redo();
    if (after) project_ = *after;
    return after != nullptr;
}

namespace edit {

// Reports the first thing that is missing. The later steps rely on these checks: sourceRange
// rescales from the duration's rate, and appendMedia may take the project format from the size and
// rates.
Status checkMedia(const MediaInfo& m) {
    const QString name = QFileInfo(m.path).fileName();
    if (m.path.isEmpty()) return Status::failure(QObject::tr("A file to add has no name."));
    if (!m.hasVideo && !m.hasAudio)
        return Status::failure(QObject::tr("%1 has neither picture nor sound.").arg(name));
    if (!m.duration.rate.valid() || m.duration.value <= 0)
        return Status::failure(QObject::tr("%1 has no length.").arg(name));
    if (m.hasVideo && (m.width <= 0 || m.height <= 0 || !m.frameRate.valid()))
        return Status::failure(QObject::tr("%1 has no frame size or rate.").arg(name));
    if (m.hasAudio && m.sampleRate <= 0)
        return Status::failure(QObject::tr("%1 has no sample rate.").arg(name));
    return Status::success();
}

// The source range [in, out) of the media in units of `rate`.
Result<Span> sourceRange(const MediaInfo& m, Rate rate, Span* available) {
    // Length and marks are rounded to the new rate one by one; a missing mark means the start or
    // the end. With 10 s of media, marks at 2 s and 6 s and a rate of 25, length is 250, in is 50
    // and out is 150, which gives the span from 50 with duration 100.
    const auto length = rescaleRounded(m.duration.value, m.duration.rate, rate);
    const auto in = m.markIn ? rescaleRounded(m.markIn->value, m.markIn->rate, rate) : 0;
    const auto out = m.markOut ? rescaleRounded(m.markOut->value, m.markOut->rate, rate) : length;
    const QString name = QFileInfo(m.path).fileName();
    if (!length || !in || !out || *length <= 0)
        return Status::failure(QObject::tr("%1 is too long.").arg(name));
    // Marks less than a unit apart can round to the same unit; they are refused here, so a
    // returned span is at least one unit long.
    if (*in < 0 || *out > *length || *out <= *in)
        return Status::failure(QObject::tr("The marks of %1 hold no part of it.").arg(name));
    *available = Span{0, *length};
    return Span{*in, *out - *in};
}

// Takes the project only for a fresh id. The clip is not yet on a track, and appendMedia sets its
// link and, for a still, its media kind.
Clip clipOf(Project& project, const MediaInfo& m, Span source, Span available) {
    Clip clip;
    clip.id = project.newClipId();
    clip.name = m.name.isEmpty() ? QFileInfo(m.path).fileName() : m.name;
    clip.mediaUrl = QUrl::fromLocalFile(m.path).toString();
    clip.available = available;
    clip.source = source;
    return clip;
}

}  // namespace edit

namespace {

using edit::checkMedia;
using edit::clipOf;
using edit::sourceRange;

// Makes the track on demand, so files can go into a project that has none of that kind.
size_t trackOf(Project& project, TrackKind kind) {
    if (auto found = project.firstTrack(kind)) return *found;
    return project.addTrack(
        kind, kind == TrackKind::Video ? QStringLiteral("Video 1") : QStringLiteral("Audio 1"));
}

// The file's clips at the end of the tracks, or with `insert` at that frame,
// moving what follows on by their length; `insert` then steps past them.
// A picture added as a file is: a still of this length, which its edges then trim.
constexpr int64_t kStillSeconds = 5;

// Nothing is rolled back on failure: a format fixed or a track added here stays in `project`. Call
// it only on the copy that apply throws away.
Status appendMedia(Project& project, const MediaInfo& probed, std::optional<int64_t>* insert) {
    const bool still = isImagePath(probed.path) && probed.hasVideo && !probed.hasAudio;
    MediaInfo m = probed;
    if (still) {
        // Set before checkMedia, so a picture reported without a length can pass it. Five seconds
        // become 125 frames in a project of 25 frames a second.
        m.duration = RationalTime{kStillSeconds, Rate{1, 1}};
        if (!m.frameRate.valid()) m.frameRate = project.format.frameRate;
    }
    if (Status status = checkMedia(m); !status) return status;
    // The first file with a picture decides the format, and later ones are converted to it, even
    // within one call. This has to happen before the two rates are read below.
    if (m.hasVideo && !project.format.fixed) {
        project.format = ProjectFormat{m.width, m.height, m.frameRate.reduced(),
                                       m.hasAudio ? m.sampleRate : project.format.sampleRate, true};
    }
    const Rate frames = project.format.frameRate;
    const Rate samples{project.format.sampleRate, 1};
    std::optional<size_t> video, audio;
    if (m.hasVideo) video = trackOf(project, TrackKind::Video);
    if (m.hasAudio) audio = trackOf(project, TrackKind::Audio);
    // The first frame at or after the end of both tracks.
    int64_t at = video ? project.track(*video).end() : 0;
    if (*insert) {
        at = **insert;
    } else if (audio) {
        const int64_t audioEnd = project.track(*audio).end();
        // The audio may end inside a frame, so the loop steps on to the first frame that doesn't
        // cut into it. At 25 frames and 48000 samples a second a frame has 1920 samples: an end at
        // sample 100000 lies past frame 52 (99840), so `at` becomes 53.
        at = std::max(at, project.frameAtUnits(TrackKind::Audio, audioEnd));
        while (project.unitsAtFrame(TrackKind::Audio, at) < audioEnd) ++at;
    }
    Span available;
    std::optional<Clip> picture, sound;
    if (video) {
        auto range = sourceRange(m, frames, &available);
        if (!range) return range.status();
        picture = clipOf(project, m, range.value(), available);
        if (still) {
            picture->media = MediaKind::Image;
            picture->available.reset();  // a still has no end of its own
        }
    }
    if (audio) {
        auto range = sourceRange(m, samples, &available);
        if (!range) return range.status();
        Span source = range.value();
        if (picture) {
            // The sound of a picture clip starts and ends at the samples of
            // its frames on the timeline, so the next clip follows both at once.
            const int64_t in = project.unitsAtFrame(TrackKind::Audio, picture->source.start);
            // A difference of two timeline positions, not a converted duration, because a frame
            // need not be a whole number of samples. At 30000/1001 frames and 48000 samples a
            // second it is 1601.6, so equal frame counts at different places can differ by a
            // sample.
            const int64_t length =
                project.unitsAtFrame(TrackKind::Audio, at + picture->source.duration) -
                project.unitsAtFrame(TrackKind::Audio, at);
            // Rounding to frames can reach past the end of the media, so the sound is cut there.
            // For frames 50 to 150 at 25 a second, in is 96000, length 192000 and out 288000, well
            // inside 10 s of media (480000).
            const int64_t out = std::min(available.end(), in + length);
            if (out <= in)
                return Status::failure(
                    QObject::tr("%1 has no sound in its marks.").arg(QFileInfo(m.path).fileName()));
            source = Span{in, out - in};
        }
        sound = clipOf(project, m, source, available);
    }
    if (picture && sound) picture->link = sound->link = project.newLink();
    auto put = [&](size_t track, Clip clip, int64_t units) {
        return *insert ? ops::insertAt(project, track, units, std::move(clip))
                       : ops::placeClip(project, track, std::move(clip), units);
    };
    // In frames, whichever clip it comes from. checkMedia lets through only media with picture or
    // sound, so `sound` is set when `picture` is not.
    const int64_t length = picture ? picture->source.duration
                                   : project.frameAtUnits(TrackKind::Audio, sound->source.duration);
    if (picture)
        if (Status s = put(*video, *picture, at); !s) return s;
    if (sound)
        if (Status s = put(*audio, *sound, project.unitsAtFrame(TrackKind::Audio, at)); !s)
            return s;
    // The next file starts where this one ends: a 125 frame still inserted at 100 moves the
    // position to 225.
    if (*insert) *insert = at + length;
    return Status::success();
}

}  // namespace

// All files go through one apply, so they form one step in the history, and one bad file keeps all
// of them out.
Status Editor::addClips(const std::vector<MediaInfo>& media) {
    if (media.empty()) return Status::failure(QObject::tr("No files to add."));
    const QString text = media.size() == 1 ? QObject::tr("Add clip") : QObject::tr("Add clips");
    return apply(text, {}, [&](Project& project) {
        // Stays empty, which makes appendMedia look for the end of the tracks again for each file.
        std::optional<int64_t> append;
        for (const auto& m : media)
            if (Status status = appendMedia(project, m, &append); !status) return status;
        return Status::success();
    });
}

Status Editor::insertClips(const std::vector<MediaInfo>& media, int64_t frame) {
    if (media.empty()) return Status::failure(QObject::tr("No files to add."));
    if (frame < 0) return Status::failure(QObject::tr("A clip cannot start before the start."));
    const QString text =
        media.size() == 1 ? QObject::tr("Insert clip") : QObject::tr("Insert clips");
    return apply(text, {}, [&](Project& project) {
        // appendMedia moves this on after each file. With a fixed position each file would land in
        // front of the one before it, reversing the list.
        std::optional<int64_t> at = frame;
        for (const auto& m : media)
            if (Status status = appendMedia(project, m, &at); !status) return status;
        return Status::success();
    });
}

Status Editor::addTrack(TrackKind kind) {
    if (kind == TrackKind::Other)
        return Status::failure(QObject::tr("A track is video, audio or subtitles."));
    return apply(QObject::tr("Add track"), {}, [&](Project& project) {
        size_t count = 0;
        for (const auto& track : project.tracks) count += track->kind == kind ? 1 : 0;
        const QString name = kind == TrackKind::Video   ? QObject::tr("Video %1")
                             : kind == TrackKind::Audio ? QObject::tr("Audio %1")
                                                        : QObject::tr("Subtitles %1");
        // With two video tracks present, the new one is called Video 3.
        project.addTrack(kind, name.arg(count + 1));
        return Status::success();
    });
}

// Every id is looked up before apply starts, which is why the edit below can dereference find
// without a check.
Status Editor::setLinked(const std::vector<ClipId>& clips, bool linked) {
    for (ClipId id : clips)
        if (!project_.find(id)) return edit::noSuchClip();
    if (linked && clips.size() < 2)
        return Status::failure(QObject::tr("Linking needs two clips or more."));
    return apply(linked ? QObject::tr("Link") : QObject::tr("Unlink"), {}, [&](Project& project) {
        // Zero stands for no link.
        const int64_t link = linked ? project.newLink() : 0;
        std::vector<int64_t> loosened;
        for (ClipId id : clips) {
            auto place = *project.find(id);
            auto& clip = std::get<Clip>(project.editTrack(place.track).items[place.index]);
            if (clip.link) loosened.push_back(clip.link);
            clip.link = link;
        }
        // A link left with one clip links nothing.
        for (int64_t old : loosened) {
            // Counted only after all clips have their new link. If A and B share link 7 and B is
            // now linked with C, only A still has 7, so it is set to 0. A link listed twice does
            // no harm, as the second pass finds no clip left. Places are kept instead of pointers
            // because editTrack may replace the track with a copy.
            std::vector<ClipPlace> left;
            for (size_t t = 0; t < project.tracks.size(); ++t)
                for (size_t i = 0; i < project.track(t).items.size(); ++i)
                    if (auto* c = std::get_if<Clip>(&project.track(t).items[i]);
                        c && c->link == old)
                        left.push_back({t, i});
            if (left.size() == 1)
                std::get<Clip>(project.editTrack(left[0].track).items[left[0].index]).link = 0;
        }
        return Status::success();
    });
}

}  // namespace orxt
