#pragma once
// The project for the editor's screen and loudspeaker: the render engine on a
// thread of its own, handing over pictures as RGBA scaled to the view and
// the sound as interleaved 16-bit stereo at the project's rate, each with its
// frame number. No FFmpeg type in sight, so the editor's modules can use it.
//
//   orxr::ProjectPreview preview;
//   preview.setOnReady([&] { /* queue a look on the GUI thread */ });
//   preview.setProject(project, baseDir);   // opened on the rendering thread
//   preview.setViewSize(960, 540);
//   preview.show(120);                      // paused: exactly frame 120
//   preview.play(120);                      // renders ahead from 120 on
//   orxr::PreviewPicture picture;
//   while (preview.takePicture(&picture)) { ... }
//
// Playing, the engine renders up to kAheadFrames pictures (and their sound)
// ahead of the oldest one not taken yet, in order, and makes the reader of
// each next clip ready at its in-point ahead of the cut. A frame whose time
// has passed (a later one was asked for with takePictureUpTo) gets its sound
// but no picture, so a machine too slow for every picture drops pictures
// evenly while the sound goes on. A new show(), play() or stop() drops
// whatever was rendered for the one before.
//
// Thread-safe: any thread may call; setOnReady's function runs on the
// rendering thread after each new picture or sound (and after a failure).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orxt/project.h"
#include "render/status.h"

namespace orxr {

struct PreviewPicture {
    int64_t frame = -1;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows of width × 4 bytes: red, green, blue, alpha
};

struct PreviewSound {
    int64_t frame = -1;
    int64_t firstSample = 0;       // at the project's sample rate
    std::vector<int16_t> samples;  // interleaved stereo
};

class ProjectPreview {
public:
    static constexpr int kChannels = 2;
    // Pictures rendered ahead while playing: enough for the sound written
    // ahead of what is heard (the feed's queue and the device's buffer).
    static constexpr int kAheadFrames = 30;

    ProjectPreview();
    ~ProjectPreview();
    ProjectPreview(const ProjectPreview&) = delete;
    ProjectPreview& operator=(const ProjectPreview&) = delete;

    void setOnReady(std::function<void()> ready);
    // The project to render from now on (a copy), its relative media resolved
    // from baseDir. Opening happens on the rendering thread; a file that does
    // not open is reported through lastError(). Stops a playback.
    void setProject(const orxt::Project& project, const std::string& baseDir);
    int64_t frameCount() const;
    orxt::Rate frameRate() const;
    int sampleRate() const;
    // The first sample of frame n's sound.
    int64_t firstSample(int64_t frame) const;
    // The view the pictures are scaled to fit in (0 × 0: the project's size).
    void setViewSize(int width, int height);

    // Paused: the picture of exactly this frame (clamped to the project); the
    // newest request replaces one not yet begun.
    void show(int64_t frame);
    // Renders the pictures and the sound from `from` on, in order.
    void play(int64_t from);
    void stop();
    bool playing() const;

    // The oldest picture not yet taken; false when none waits.
    bool takePicture(PreviewPicture* out);
    // The picture of the newest frame ≤ frame waiting, dropping older ones.
    bool takePictureUpTo(int64_t frame, PreviewPicture* out);
    // The oldest sound not yet taken, in order while playing.
    bool takeSound(PreviewSound* out);
    // The frame after the last one rendered while playing reached the end.
    bool renderedToEnd() const;
    // The last failure, empty when none since setProject.
    Status lastError() const;
    // Readers made ready at an in-point before the cut reached it.
    int64_t preparedReaders() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orxr
