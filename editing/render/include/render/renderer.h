#pragma once
// The picture and the sound of a project at each of its frames: one engine
// for the preview and the export, so the file holds what the preview showed.
//
//   orxr::Renderer renderer;
//   Status s = renderer.open(project, "/videos");   // the project file's folder
//   for (int64_t n = 0; n < renderer.frameCount(); ++n) {
//       const AVFrame* picture = nullptr;
//       s = renderer.picture(n, &picture);          // frame n at the project rate
//       const AVFrame* sound = nullptr;
//       s = renderer.sound(n, &sound);              // its samples, to the sample
//   }
//
// A picture that passes through unchanged (one clip covering the frame at the
// project's size) is the decoder's own frame in its own pixel format, never
// converted; a clip of another size alone is fitted inside with black
// borders, a gap is black. Several layers (tracks, a clip's transform, stills,
// text, transitions) are composed bottom first and come out in the project's
// pixel format. Each source is decoded forward: asking for frames in order
// reads every stretch of a source once. Sound: every audio clip resampled to
// the project's rate, times its volume, its track's and its fades and
// crossfades, summed in floating point and softly limited below ±1; silence
// in gaps. Frame n's sound is the samples from
// firstSample(n) to firstSample(n + 1), so the sound lasts as long as the
// picture to the sample. Subtitle cues are drawn over the picture of the
// frames they are shown on, in their track's style.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "orxt/project.h"
#include "render/media_probe.h"
#include "render/status.h"

struct AVFrame;

namespace orxr {

// What the pictures and the sound come out as.
struct RenderFormat {
    int width = 0;
    int height = 0;
    orxt::Rate frameRate{25, 1};
    int sampleRate = 48000;
    int channels = 2;  // stereo float, planar
    // The first video source's format, or that of the first source of the
    // greatest depth, so that a 10-bit clip keeps its bits in a lossless export.
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    VideoInfo colours;      // range, space, primaries and transfer of that source
    bool hasSound = false;  // some audio track holds a clip
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Takes a copy of the project and opens every source it names: a missing
    // or damaged file is reported here, by name, before any work (every
    // missing one at once).
    Status open(const orxt::Project& project, const std::string& baseDir);
    // Takes `project` in place of the open one when the two differ only in
    // their video clips' transforms and keyframes (a picture dragged): the
    // sources stay open and the next picture is drawn anew. False, and
    // nothing changed, otherwise (open the project instead).
    bool replacePlacements(const orxt::Project& project);
    // For a preview, before open(): a clip whose file is missing is drawn as
    // a black picture in its place labelled "Media offline: NAME" and is
    // silent, instead of open() refusing the project. Off by default, so an
    // export never leaves a clip out.
    void setShowOffline(bool on);
    // The files found missing by open() with setShowOffline(true).
    const std::set<std::string>& offlineFiles() const;

    const RenderFormat& format() const;
    int64_t frameCount() const;
    int64_t firstSample(int64_t frame) const;

    // Whether the cues of the subtitle tracks are drawn into the pictures (so
    // by default, as the preview shows them); off where they go into the file
    // as a subtitle stream or beside it as a SubRip file instead.
    void setBurnSubtitles(bool on);

    // The picture of frame n (0 ≤ n < frameCount()); valid until the next call.
    Status picture(int64_t frame, const AVFrame** out);
    // The sound of frame n: FLTP stereo at the project's rate, pts its first sample.
    Status sound(int64_t frame, const AVFrame** out);
    // Frame n goes by without its picture (a preview that fell behind): the
    // readers ahead of a cut are made ready as picture() would.
    void skipPicture(int64_t frame);

    // Pictures that were fitted to the project's size (not passed through).
    int64_t conformedPictures() const;
    // Seeks in the video sources so far: frames asked for in order read each
    // source forward, seeking only where a clip starts elsewhere.
    int64_t sourceSeeks() const;

    // Playing: the next clip of each track that starts within `frames` of the
    // picture asked for has a reader of its own made ready at its in-point,
    // on a thread of the engine, so the cut costs one frame like any other.
    // 0 (the default, as an export reads on) makes none.
    void setLookAhead(int64_t frames);
    // Readers made ready ahead of a cut so far.
    int64_t preparedReaders() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orxr
