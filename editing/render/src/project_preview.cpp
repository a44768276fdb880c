/*
 * Renders a project ahead of its viewer on a thread of its own. The public methods record what is
 * wanted under the mutex, and those that add work wake run(), which opens the project or renders
 * one frame at a time with the mutex released, queues the result and calls the ready callback. The
 * viewer then takes pictures and sounds from two queues. Each new request raises the generation,
 * and a result rendered for an older one is thrown away. setProject() leaves the preview stopped,
 * so a show() or play() has to follow it.
 */
#include "render/project_preview.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "render/renderer.h"
#include "rgba_scaler.h"

namespace orxr {
namespace {

// Playing, the next clip's reader is made ready when its cut is this near.
constexpr int64_t kLookAheadSeconds = 10;

int16_t toS16(float v) {
    const float scaled = std::clamp(v, -1.f, 1.f) * 32767.f;
    return static_cast<int16_t>(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
}

}  // namespace

struct ProjectPreview::Impl {
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex: what is asked for.
    bool quit = false;
    uint64_t generation = 0;  // a new show, play, stop or project
    bool newProject = false;
    orxt::Project project;
    std::string baseDir;
    orxt::ProjectFormat format;
    int64_t frames = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    bool isPlaying = false;
    int64_t showFrame = -1;  // paused: the frame still to render, -1 none
    int64_t nextFrame = 0;   // playing: the next frame to render
    int64_t dueFrame = -1;   // playing: the latest frame the viewer asked for
    std::function<void()> ready;
    // Guarded by mutex: what was rendered.
    std::deque<PreviewPicture> pictures;
    std::deque<PreviewSound> sounds;
    Status error;
    int64_t prepared = 0;

    // The rendering thread's own.
    std::unique_ptr<Renderer> renderer;
    RgbaScaler scaler;
    std::thread thread;

    void run();
    // The wait condition of run(), read with the mutex held. Only queued pictures limit how far
    // playing runs ahead; sounds do not count.
    bool hasWorkLocked() const {
        return quit || newProject || showFrame >= 0 ||
               (isPlaying && nextFrame < frames && pictures.size() < kAheadFrames);
    }
    // Drops all that was rendered and makes the frame now in work stale. Callers hold the mutex,
    // set showFrame, isPlaying and nextFrame themselves, and wake the thread if there is work.
    void restartLocked() {
        ++generation;
        dueFrame = -1;
        pictures.clear();
        sounds.clear();
    }
    Status render(int64_t frame, bool withSound, int width, int height, PreviewPicture* picture,
                  PreviewSound* sound);
    Status renderSound(int64_t frame, PreviewSound* sound);
};

// Scales the picture to the size that fit() finds for the view. The sound is left out for a paused
// frame.
Status ProjectPreview::Impl::render(int64_t frame, bool withSound, int width, int height,
                                    PreviewPicture* picture, PreviewSound* sound) {
    const AVFrame* out = nullptr;
    Status s = renderer->picture(frame, &out);
    if (!s.ok()) return s;
    const RenderFormat& f = renderer->format();
    picture->frame = frame;
    RgbaScaler::fit(f.width, f.height, width, height, &picture->width, &picture->height);
    s = scaler.scale(out, picture->width, picture->height, &picture->rgba);
    if (!s.ok() || !withSound) return s;
    return renderSound(frame, sound);
}

Status ProjectPreview::Impl::renderSound(int64_t frame, PreviewSound* sound) {
    const AVFrame* pcm = nullptr;
    Status s = renderer->sound(frame, &pcm);
    if (!s.ok()) return s;
    sound->frame = frame;
    sound->firstSample = renderer->firstSample(frame);
    const int n = pcm->nb_samples;
    // Turns the two float planes into one interleaved run: left at 0, 2, 4, right at 1, 3, 5.
    sound->samples.resize(static_cast<size_t>(n) * kChannels);
    const auto* left = reinterpret_cast<const float*>(pcm->data[0]);
    const auto* right = reinterpret_cast<const float*>(pcm->data[1]);
    for (int i = 0; i < n; ++i) {
        sound->samples[2 * i] = toS16(left[i]);
        sound->samples[2 * i + 1] = toS16(right[i]);
    }
    return Status::success();
}

// One turn does one job: quit, then a new project, then a single frame. A project goes first so
// that no frame is rendered by the engine of the one before.
void ProjectPreview::Impl::run() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return hasWorkLocked(); });
        if (quit) return;
        // Copied under the mutex and called after it is released, so the callback may call this
        // class without a deadlock.
        std::function<void()> notify = ready;
        if (newProject) {
            newProject = false;
            // Copies, because setProject() may replace the originals while the files are being
            // opened.
            const orxt::Project toOpen = project;
            const std::string dir = baseDir;
            lock.unlock();
            // Only pictures placed elsewhere: the engine keeps its sources.
            if (renderer && renderer->replacePlacements(toOpen)) continue;
            // The old engine's readers close here, off the caller's thread.
            renderer.reset();
            auto fresh = std::make_unique<Renderer>();
            // A missing file's clips show as offline; the rest plays on.
            fresh->setShowOffline(true);
            Status s = fresh->open(toOpen, dir);
            lock.lock();
            if (s.ok()) {
                renderer = std::move(fresh);
            } else {
                error = s;
            }
            lock.unlock();
            if (!s.ok() && notify) notify();
            // Back to the wait, which sees at once a show, play or further project asked for
            // during the open.
            continue;
        }
        // Remembered so that the end of the turn can tell whether the request still stands.
        const uint64_t gen = generation;
        const bool play = showFrame < 0;
        const int64_t frame = play ? nextFrame : showFrame;
        // The viewer shows a later frame already: this one's picture would
        // never be seen, and drawing it would hold up the sound.
        const bool late = play && frame < dueFrame;
        // The frame is claimed before the mutex is released, so a play() or show() during the
        // rendering sets its own frame and nothing overwrites it afterwards.
        if (play) {
            ++nextFrame;
        } else {
            showFrame = -1;
        }
        const int width = viewWidth, height = viewHeight;
        if (!renderer) {
            // The project did not open: lastError() says why, until the next one.
            isPlaying = false;
            continue;
        }
        lock.unlock();
        // At 30000/1001 frames a second this is 10 * 30000 / 1001 = 299 frames. A paused frame
        // gets 0, which makes no reader ready.
        renderer->setLookAhead(play ? kLookAheadSeconds * format.frameRate.num /
                                          std::max<int64_t>(1, format.frameRate.den)
                                    : 0);
        PreviewPicture picture;
        PreviewSound sound;
        Status s;
        if (late) {
            // Even an undrawn frame has the readers for coming cuts made ready, or catching up
            // would end in a slow cut.
            renderer->skipPicture(frame);
            s = renderSound(frame, &sound);
        } else {
            s = render(frame, play, width, height, &picture, &sound);
        }
        lock.lock();
        // The renderer is this thread's own, so preparedReaders() answers from this copy.
        prepared = renderer->preparedReaders();
        // If show(9) came while frame 5 was rendering, the queues are already cleared and frame 5
        // must not enter them; its error is dropped as well.
        if (gen != generation) continue;  // asked for something else meanwhile
        if (!s.ok()) {
            error = s;
            isPlaying = false;
        } else {
            if (!late) pictures.push_back(std::move(picture));
            if (play) sounds.push_back(std::move(sound));
        }
        lock.unlock();
        if (notify) notify();
    }
}

ProjectPreview::ProjectPreview() : impl_(std::make_unique<Impl>()) {
    // Started last, when all that run() reads has been built.
    impl_->thread = std::thread(&Impl::run, impl_.get());
}

ProjectPreview::~ProjectPreview() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->quit = true;
    }
    impl_->wake.notify_all();
    // Waits for the open or frame in work to end; impl_ must outlive the thread.
    impl_->thread.join();
}

void ProjectPreview::setOnReady(std::function<void()> ready) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->ready = std::move(ready);
}

void ProjectPreview::setProject(const orxt::Project& project, const std::string& baseDir) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->project = project;
        impl_->baseDir = baseDir;
        impl_->format = project.format;
        // Known at once, so frameCount() and show() use the new length before the files are open.
        impl_->frames = project.durationFrames();
        impl_->newProject = true;
        impl_->isPlaying = false;
        impl_->showFrame = -1;
        impl_->error = Status::success();
        impl_->restartLocked();
    }
    impl_->wake.notify_all();
}

int64_t ProjectPreview::frameCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->frames;
}

orxt::Rate ProjectPreview::frameRate() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->format.frameRate;
}

int ProjectPreview::sampleRate() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->format.sampleRate;
}

int64_t ProjectPreview::firstSample(int64_t frame) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const orxt::Rate r = impl_->format.frameRate;
    // The same formula as Renderer::firstSample(), and the two must stay equal. At 25 frames a
    // second and 48000 Hz, frame 3 starts at 3 * 48000 / 25 = 5760. The 128-bit product cannot
    // overflow on long projects.
    return orxt::divideRounded(static_cast<__int128>(frame) * impl_->format.sampleRate * r.den,
                               r.num);
}

void ProjectPreview::setViewSize(int width, int height) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Takes effect with the next frame rendered; a paused picture needs another show() to get the
    // new size.
    impl_->viewWidth = std::max(0, width);
    impl_->viewHeight = std::max(0, height);
}

void ProjectPreview::show(int64_t frame) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->restartLocked();
        impl_->isPlaying = false;
        // Of 100 frames, show(250) gives frame 99. An empty project has no frame to show and goes
        // back to -1.
        impl_->showFrame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, impl_->frames - 1));
        if (impl_->frames == 0) impl_->showFrame = -1;
    }
    impl_->wake.notify_all();
}

void ProjectPreview::play(int64_t from) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->restartLocked();
        impl_->showFrame = -1;
        impl_->isPlaying = true;
        // Starting at the end is allowed: there is nothing to render and renderedToEnd() is true
        // at once.
        impl_->nextFrame = std::clamp<int64_t>(from, 0, impl_->frames);
    }
    impl_->wake.notify_all();
}

// Wakes nobody, as it adds no work. A frame in work is finished and then dropped by its
// generation.
void ProjectPreview::stop() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->restartLocked();
    impl_->isPlaying = false;
    impl_->showFrame = -1;
}

bool ProjectPreview::playing() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->isPlaying;
}

bool ProjectPreview::takePicture(PreviewPicture* out) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->pictures.empty()) return false;
        *out = std::move(impl_->pictures.front());
        impl_->pictures.pop_front();
    }
    impl_->wake.notify_all();  // room to render further ahead
    return true;
}

bool ProjectPreview::takePictureUpTo(int64_t frame, PreviewPicture* out) {
    bool took = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Only moves forward until the next restart; run() skips the drawing of frames before it.
        if (impl_->isPlaying) impl_->dueFrame = std::max(impl_->dueFrame, frame);
        auto& q = impl_->pictures;
        // With 4, 5, 6 and 7 queued, frame 6 hands out 6, drops 4 and 5 and leaves 7. If none is
        // due, out stays as it was.
        while (!q.empty() && q.front().frame <= frame) {
            *out = std::move(q.front());
            q.pop_front();
            took = true;
        }
    }
    if (took) impl_->wake.notify_all();
    return took;
}

// Needs no wake, since queued sounds do not hold back the rendering.
bool ProjectPreview::takeSound(PreviewSound* out) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->sounds.empty()) return false;
    *out = std::move(impl_->sounds.front());
    impl_->sounds.pop_front();
    return true;
}

bool ProjectPreview::renderedToEnd() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // nextFrame moves on when a frame is begun, so this can be true while the last one is still
    // being rendered or waits in the queues.
    return impl_->isPlaying && impl_->nextFrame >= impl_->frames;
}

Status ProjectPreview::lastError() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->error;
}

int64_t ProjectPreview::preparedReaders() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->prepared;
}

}  // namespace orxr
