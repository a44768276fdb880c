#pragma once
// The project under edit and its history. Every edit is a command: it either
// changes the project and becomes one undo step, or changes nothing and
// returns why. Edit times are project frames (the playhead, a cut, a trim
// step); on an audio track a frame stands for the sample nearest to it.
// Linked clips (a movie's picture and sound) are trimmed, split, moved,
// lifted and deleted together.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "orxt/command_stack.h"
#include "orxt/ducking.h"
#include "orxt/project.h"
#include "orxt/status.h"
#include "orxt/subtitle_file.h"

namespace orxt {

// What the caller found out about a file to add (the model opens no media).
struct MediaInfo {
    QString path;  // absolute
    QString name;  // shown on the clip; the file name when empty
    bool hasVideo = false;
    int width = 0;
    int height = 0;
    Rate frameRate{0, 1};
    bool hasAudio = false;
    int sampleRate = 0;
    RationalTime duration;  // the media's length, e.g. {ms, {1000, 1}}
    // The source's I/O marks; the whole media when empty.
    std::optional<RationalTime> markIn;
    std::optional<RationalTime> markOut;
};

class Editor {
public:
    Editor();
    // A project just read: the history starts empty and clean.
    explicit Editor(Project project);

    const Project& project() const { return project_; }
    CommandStack& history() { return history_; }
    const CommandStack& history() const { return history_; }
    bool undo();
    bool redo();

    // Appends the files' clips at the end of the first video and audio
    // tracks (made if missing), picture and sound linked; the first video
    // clip of a project sets its format. A picture file (isImagePath) becomes
    // a still of 5 s on the video track.
    Status addClips(const std::vector<MediaInfo>& media);
    // Puts the files' clips in one after the other at the project frame on
    // the first video and audio tracks; what lies after moves on by their
    // length (a clip across the frame is cut there). Pictures as addClips.
    Status insertClips(const std::vector<MediaInfo>& media, int64_t frame);
    // Moves the clip's in edge by `frames` (later when positive): the clip
    // starts later and plays from later in its source, its out edge stays.
    Status trimIn(ClipId clip, int64_t frames);
    // Moves the out edge by `frames` (later when positive).
    Status trimOut(ClipId clip, int64_t frames);
    // Cuts the clip (and those linked to it) in two at the project frame.
    Status split(ClipId clip, int64_t frame);
    // Takes the clips out, leaving gaps of their length.
    Status lift(const std::vector<ClipId>& clips);
    // Takes the clips out and closes the gaps on their tracks.
    Status rippleDelete(const std::vector<ClipId>& clips);
    // Puts the clip at `frame` on `track` (of its kind) into free room only;
    // linked clips move by as much on their own tracks.
    Status move(ClipId clip, size_t track, int64_t frame);
    // Takes the clip out of its place and puts it in before `before` (at the
    // track's end when 0), closing and opening room on the tracks.
    Status reorder(ClipId clip, ClipId before);
    // Links the clips together, or unlinks each of them.
    Status setLinked(const std::vector<ClipId>& clips, bool linked);
    // Adds an empty track of that kind above the others of its kind.
    Status addTrack(TrackKind kind);
    // A recorded take (take_edits.cpp): on a new audio track (a voice track,
    // ducking.h), its sound
    // starting at project sample `atSample`; a take that starts before the
    // project is cut to the project's start.
    Status addTake(const MediaInfo& take, int64_t atSample);
    // Punch in/out: on audio track `track`, the samples [from, to) are
    // replaced by the take's sound of that stretch (the take began at
    // project sample `takeStart`); the rest of the track stays as it was.
    Status punchTake(size_t track, const MediaInfo& take, int64_t takeStart, int64_t from,
                     int64_t to);
    // Whether an audio track is a voice or a music track, and how far and
    // how fast music drops under the voice (ducking.h).
    Status setDucking(size_t track, const Ducking& ducking);
    // Several tracks' settings at once (the ducking dialog), one undo step;
    // nothing changes when one of them is refused.
    Status setDuckings(const std::vector<std::pair<size_t, Ducking>>& settings);
    // Points every clip of the media `oldUrl` (as the clips hold it) at the
    // file `media` instead, in one step; refused, with why, when that file
    // lacks the picture or sound a clip plays or is shorter than its range.
    Status relink(const QString& oldUrl, const MediaInfo& media);
    // New frame size, rate or sample rate; times move to the nearest unit.
    Status setFormat(const ProjectFormat& format);

    // Compositing. A still picture (PNG, JPEG, SVG…) for `frames` frames at
    // `frame` on a video track, into free room only.
    Status addImage(const QString& path, size_t track, int64_t frame, int64_t frames);
    // A text clip, likewise.
    Status addText(const QString& text, const TextStyle& style, size_t track, int64_t frame,
                   int64_t frames);
    Status setText(ClipId clip, const QString& text, const TextStyle& style);
    // The picture's place; settings in a row (a handle dragged) make one undo
    // step until endDrag().
    Status setTransform(ClipId clip, const Transform& transform);
    // The keyframes that animate the transform (none: the still one holds);
    // settings in a row, and setTransform's among them, make one undo step
    // until endDrag().
    Status setKeys(ClipId clip, std::vector<TransformKey> keys);
    // A transition of `frames` frames centred on the cut after `clip`; where
    // the clips linked to it and to the next one meet as well (a movie's
    // sound), the same transition there, so the sound crossfades with the
    // picture. Replaces a transition already there.
    Status addTransition(ClipId clip, int64_t frames, TransitionKind kind,
                         WipeDirection direction = WipeDirection::LeftToRight);
    Status removeTransition(ClipId clip);
    // The transition after `clip` made `frames` long, its kind and direction
    // kept; lengths set in a row (its edge dragged) make one undo step until
    // endDrag().
    Status setTransitionLength(ClipId clip, int64_t frames);
    // The longest transition, up to `most` frames, that the media on both
    // sides of the cut after `clip` (and of its linked clips' cut) has room
    // for; 0 when no clip follows it directly.
    int64_t transitionRoom(ClipId clip, int64_t most) const;
    // Moves the clip to `frame` on its own track so that it overlaps the end
    // of the clip before it or the start of the one after it (linked clips
    // move by as much): the overlap becomes a transition of its length, each
    // clip cut back to the middle of it, instead of one clip covering the
    // other. Refused when the clip would cover no neighbour's edge, or more.
    Status overlapMove(ClipId clip, int64_t frame, TransitionKind kind);
    // The sound of the clip, or of the audio clips linked to it: gain, mute,
    // and fades in and out over that many frames from its edges.
    Status setClipSound(ClipId clip, double volume, bool mute, int64_t fadeInFrames,
                        int64_t fadeOutFrames);
    // An audio track's gain over its clips' and whether it is heard.
    Status setTrackSound(size_t track, double volume, bool mute);
    // A video track hidden (not drawn) or an audio track muted, or back.
    Status setTrackMute(size_t track, bool mute);

    // Subtitle cues (from a file) on new subtitle tracks, as few as keep
    // them from overlapping, in one undo step; `tracks` gets their indices.
    Status addSubtitles(const std::vector<SubtitleCue>& cues, const QString& name,
                        const SubtitleStyle& style, std::vector<size_t>* tracks = nullptr);
    // A new cue into free room of a subtitle track (times in milliseconds).
    Status addCue(size_t track, int64_t startMs, int64_t endMs, const QString& text);
    Status setCueText(ClipId cue, const QString& text);
    // A subtitle track's style; changes made one after another join one step.
    Status setSubtitleStyle(size_t track, const SubtitleStyle& style);

    // The next edit with the same key starts a new undo step.
    void endDrag() { history_.closeMerge(); }

private:
    Status apply(const QString& text, const QString& mergeKey,
                 const std::function<Status(Project&)>& edit);
    // Either edge of a clip and its linked ones; `trimOne` moves one clip's.
    Status trimEdge(ClipId id, int64_t frames, const QString& text, const char* edge,
                    Status (*trimOne)(Project&, ClipId, int64_t, bool));
    // Lift or ripple delete: `take` clears or removes each clip's range.
    // The transition after the clip at `place` on its track (and on its
    // linked clips' tracks): made, replaced or, with frames 0, removed.
    Status setTransition(ClipId clip, int64_t frames, TransitionKind kind, WipeDirection direction,
                         const QString& text, const QString& mergeKey);
    Status takeClips(const std::vector<ClipId>& clips, const QString& text,
                     Status (*take)(Project&, size_t, int64_t, int64_t));

    Project project_;
    CommandStack history_;
};

}  // namespace orxt
