/*
 * Produces a project's pictures and sound by frame number. open() copies the project, finds the
 * missing files, opens readers, stills and mixer and settles the output format; it must succeed
 * before pictures or sound are asked for. A picture goes from layersAt() to compose(), which gives
 * black, a single movie's frame, or a composition drawn layer by layer, and then to the subtitle
 * burner if that is on. With a look-ahead set, drawn and skipped pictures alike have the readers
 * for coming cuts made ready. Sound goes through the mixer alone.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include "audio_reader.h"
#include "compositor.h"
#include "conform.h"
#include "offline_media.h"
#include "placement_change.h"
#include "reader_pool.h"
#include "render/layers.h"
#include "sound_mixer.h"
#include "stills.h"
#include "subtitle_burner.h"
#include "titles.h"
#include "video_reader.h"

namespace orxr {

struct Renderer::Impl {
    // The index in video points into this copy, so replacing it means building the index again.
    orxt::Project project;
    std::string baseDir;
    RenderFormat format;
    std::vector<TrackIndex> video;
    // Readers of each file: the pool's for the clips one after the other (the
    // next one made ready ahead), and one more for each further clip of the
    // same file seen at once (a transition between two parts of one movie),
    // so that none seeks at every frame.
    ReaderPool readers;
    int64_t lookAhead = 0;             // frames; 0: no reader is made ready ahead
    std::vector<int64_t> preparedCut;  // per video track, the last cut made ready for
    Stills stills;
    Titles titles;
    Compositor compositor;
    std::unique_ptr<SoundMixer> mixer;
    Conformer conformer;
    SubtitleBurner subtitles;
    bool burnSubtitles = true;
    // Files missing when opened, drawn as offline pictures and silent when
    // showOffline is on (else open() refuses them).
    bool showOffline = false;
    std::set<std::string> offline;
    OfflinePictures offlinePictures;
    // Shown where no clip lies. It is the last thing open() makes, so a null one also means that
    // no project is fully open.
    ff::FramePtr black;
    int64_t frames = 0;
    int64_t conformed = 0;

    Status openVideo(const std::string& baseDir);
    void prepareCuts(int64_t frame);
    Status compose(const std::vector<Layer>& layers, const AVFrame** out);
    // One clip as it is now: as it comes, or fitted, or composed with others.
    Status passThrough(const Layer& layer, const AVFrame** out);
    Status draw(const Layer& layer, std::map<std::string, size_t>* readersUsed);
    // Whether the layer hides all below it: an opaque movie square to the
    // frame, filling it, with no transition.
    bool covers(const Layer& layer) const;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const RenderFormat& Renderer::format() const { return impl_->format; }
int64_t Renderer::frameCount() const { return impl_->frames; }
int64_t Renderer::conformedPictures() const { return impl_->conformed; }

int64_t Renderer::sourceSeeks() const { return impl_->readers.seeks(); }

int64_t Renderer::preparedReaders() const { return impl_->readers.prepared(); }

// A negative count is taken as 0, which turns the preparing off.
void Renderer::setLookAhead(int64_t frames) { impl_->lookAhead = std::max<int64_t>(0, frames); }

int64_t Renderer::firstSample(int64_t frame) const {
    const orxt::Rate r = impl_->format.frameRate;
    // The 128-bit product keeps frame * sampleRate * den from overflowing.
    return orxt::divideRounded(static_cast<__int128>(frame) * impl_->format.sampleRate * r.den,
                               r.num);
}

// Indexes the video tracks and opens each file once, however many clips use it. The output takes
// the format of the movie with the deepest first component: of 8, 10 and 10 bits the first 10-bit
// file wins, as a tie changes nothing. Without a movie the format keeps its initial values.
Status Renderer::Impl::openVideo(const std::string& baseDir) {
    int depth = 0;
    bool first = true;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        if (project.track(t).kind != orxt::TrackKind::Video) continue;
        video.emplace_back(project, t, baseDir);
        for (const TrackIndex::Placed& p : video.back().clips()) {
            // Text has no file to read and a missing file cannot be opened, so neither has a say
            // in the format.
            if (p.clip->media == orxt::MediaKind::Text || offline.count(p.path)) continue;
            if (p.clip->media == orxt::MediaKind::Image) {
                if (Status s = stills.open(p.path); !s.ok()) return s;
                continue;
            }
            if (readers.contains(p.path)) continue;
            Status s = readers.add(p.path);
            if (!s.ok()) return s;
            const VideoInfo& info = readers.info(p.path);
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(info.pixelFormat);
            // A format without a descriptor counts as 8 bits.
            int d = desc ? desc->comp[0].depth : 8;
            if (first || d > depth) {
                format.pixelFormat = info.pixelFormat;
                // Taken from the same file as the pixel format, so that the two belong together.
                format.colours = info;
                depth = d;
                first = false;
            }
        }
    }
    return Status::success();
}

// The order matters: the project is stored before the index points into it, the offline set is
// filled before the video and the mixer use it, and the black frame comes last because it needs
// the pixel format and range found by openVideo(). That method adds to the index, so each open()
// wants a new Renderer.
Status Renderer::open(const orxt::Project& project, const std::string& baseDir) {
    Impl& d = *impl_;
    d.project = project;
    d.baseDir = baseDir;
    d.format.width = project.format.width;
    d.format.height = project.format.height;
    d.format.frameRate = project.format.frameRate;
    d.format.sampleRate = project.format.sampleRate;
    d.frames = project.durationFrames();
    const std::vector<std::string> missing = missingMediaFiles(project, baseDir);
    if (!missing.empty() && !d.showOffline) return offlineRefusal(missing);
    // Empty when nothing is missing; otherwise reached only with showOffline on.
    d.offline = std::set<std::string>(missing.begin(), missing.end());
    Status s = d.openVideo(baseDir);
    if (!s.ok()) return s;
    d.mixer = std::make_unique<SoundMixer>();
    s = d.mixer->open(d.project, baseDir, d.offline);
    if (!s.ok()) return s;
    d.format.hasSound = d.mixer->hasClips();
    d.subtitles.open(d.project);
    d.black = blackFrame(d.format.width, d.format.height, d.format.pixelFormat,
                         d.format.colours.colorRange);
    if (!d.black) return Status::failure("out of memory");
    return Status::success();
}

// Takes over a project that differs only in placements without opening a file. On false nothing
// has changed, and the caller has to open a new Renderer.
bool Renderer::replacePlacements(const orxt::Project& project) {
    Impl& d = *impl_;
    if (!d.black || !differsInPlacementOnly(d.project, project)) return false;
    d.project = project;
    // The index points into the tracks, some of them new.
    std::vector<TrackIndex> video;
    // The old track numbers still hold, since both projects were found to have the same tracks in
    // number and kind.
    for (const TrackIndex& old : d.video) video.emplace_back(d.project, old.track(), d.baseDir);
    d.video = std::move(video);
    return true;
}

// The way for a lone movie with nothing done to it: its samples are kept if the size is right, and
// it is fitted to the frame if not. Compositing it would cost time and a conversion.
Status Renderer::Impl::passThrough(const Layer& top, const AVFrame** out) {
    const AVFrame* frame = nullptr;
    Status s = readers.frameAt(top.path, top.sourceTime, &frame);
    if (!s.ok()) return s;
    if (frame->width == format.width && frame->height == format.height) {
        // An 8-bit clip among 10-bit ones keeps its exact samples, shifted up;
        // any other picture of this size passes through: the decoder's frame,
        // its own pixel format (the encoder converts what it must).
        if (frame->format != format.pixelFormat &&
            conformer.deepen(frame, format.pixelFormat, out)) {
            return Status::success();
        }
        *out = frame;
        return Status::success();
    }
    // Counts fitted and composed pictures; one that was only deepened or passed on is not counted.
    ++conformed;
    s = conformer.fit(frame, format.width, format.height, format.pixelFormat, out);
    if (!s.ok()) return Status::failure(top.path + ": " + s.message);
    return Status::success();
}

// The next clip of each video track within the look-ahead gets a reader ready
// at its in-point, so the cut into it does not wait for a seek and a decode.
void Renderer::Impl::prepareCuts(int64_t frame) {
    // New entries start at -1, which matches no clip's start.
    preparedCut.resize(video.size(), -1);
    for (size_t t = 0; t < video.size(); ++t) {
        const auto& clips = video[t].clips();
        // The first clip that starts after this frame; the clips must be sorted by start. With
        // starts 0, 100 and 250, frame 100 finds 250, which is 150 frames ahead and so within a
        // look-ahead of 299.
        auto next =
            std::upper_bound(clips.begin(), clips.end(), frame,
                             [](int64_t f, const TrackIndex::Placed& p) { return f < p.start; });
        if (next == clips.end() || next->start - frame > lookAhead) continue;
        // Each cut is asked for once, not again at every frame that leads up to it.
        if (preparedCut[t] == next->start) continue;
        preparedCut[t] = next->start;
        // Looking up the layers at the cut gives the source time the renderer will ask for there.
        // They cover all tracks, hence the test for this one. The pool ignores a path it has no
        // reader for, such as a still's.
        for (const Layer& layer : layersAt(project, video, next->start)) {
            if (layer.track == t && !offline.count(layer.path))
                readers.prepare(layer.path, layer.sourceTime);
        }
    }
}

void Renderer::setBurnSubtitles(bool on) { impl_->burnSubtitles = on; }

// Has to be set before open(), which decides there whether missing files are refused.
void Renderer::setShowOffline(bool on) { impl_->showOffline = on; }

const std::set<std::string>& Renderer::offlineFiles() const { return impl_->offline; }

// Draws one layer onto the target last set on the compositor. readersUsed counts the movie layers
// drawn from each file in this frame.
Status Renderer::Impl::draw(const Layer& layer, std::map<std::string, size_t>* readersUsed) {
    const orxt::Transform transform = layer.clip->transformAt(layer.sourceFrame);
    // Comes before the media kinds, as a missing file has no reader or still to ask.
    if (offline.count(layer.path)) {
        // In the place a picture of the frame's size would take.
        const QImage& picture = offlinePictures.pictureFor(layer.path, format.width, format.height);
        compositor.drawImage(picture, placeInFrame(picture.width(), picture.height(), transform,
                                                   format.width, format.height));
        return Status::success();
    }
    switch (layer.clip->media) {
        case orxt::MediaKind::Movie: {
            const AVFrame* frame = nullptr;
            // The first layer of a file gets instance 0, the pool's readers, and the second gets
            // 1, a reader of its own. In a transition within one movie the two sides thus do not
            // pull one reader back and forth.
            if (Status s = readers.frameAt(layer.path, layer.sourceTime, &frame,
                                           (*readersUsed)[layer.path]++);
                !s.ok())
                return s;
            if (Status s = compositor.drawFrame(frame, transform); !s.ok())
                return Status::failure(layer.path + ": " + s.message);
            return Status::success();
        }
        case orxt::MediaKind::Image: {
            const QSize size = stills.size(layer.path);
            Placement p =
                placeInFrame(size.width(), size.height(), transform, format.width, format.height);
            // Asked before scaledFor(), so that a still nobody sees is not scaled.
            if (!p.visible()) return Status::success();
            const QImage& picture = stills.scaledFor(layer.path, &p);
            compositor.drawImage(picture, p);
            return Status::success();
        }
        case orxt::MediaKind::Text: {
            const QImage* picture = nullptr;
            if (Status s = titles.pictureOf(*layer.clip, format.width, format.height, &picture);
                !s.ok())
                return Status::failure("the text \"" + layer.clip->name.toStdString() +
                                       "\": " + s.message);
            compositor.drawImage(*picture, placeInFrame(picture->width(), picture->height(),
                                                        transform, format.width, format.height));
            return Status::success();
        }
    }
    return Status::success();
}

// A wrong true would hide layers that should show, while a false only costs drawing, so each
// doubtful case answers false.
bool Renderer::Impl::covers(const Layer& layer) const {
    if (layer.clip->media != orxt::MediaKind::Movie || layer.transition ||
        offline.count(layer.path))
        return false;
    // Reached only for movies that are not offline: the pool's info() throws for a path that was
    // never added.
    const VideoInfo& info = readers.info(layer.path);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(info.pixelFormat);
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) return false;
    const orxt::Transform t = layer.clip->transformAt(layer.sourceFrame);
    // Full turns such as 360 or -720 count as square to the frame; 90 does not, even if the
    // picture would fill it.
    if (t.opacity < 1 || std::fmod(t.rotation, 360.0) != 0) return false;
    const Placement p = placeInFrame(info.width, info.height, t, format.width, format.height);
    // Within half a pixel: what the scaling rounds to.
    return p.target.adjusted(-0.5, -0.5, 0.5, 0.5)
        .contains(QRectF(0, 0, format.width, format.height));
}

Status Renderer::Impl::compose(const std::vector<Layer>& all, const AVFrame** out) {
    if (all.empty()) {
        *out = black.get();
        return Status::success();
    }
    // What the topmost layer that fills the frame hides is not drawn.
    size_t bottom = all.size() - 1;
    while (bottom > 0 && !covers(all[bottom])) --bottom;
    // Layers run from the bottom up. If the middle one of three covers the frame, bottom is 1 and
    // the lowest is dropped. Layer 0 is kept whether it covers or not.
    const std::vector<Layer> layers(all.begin() + static_cast<std::ptrdiff_t>(bottom), all.end());
    const Layer& top = layers.back();
    // A single plain movie needs no canvas. Any transform, transition, still, text or offline
    // picture goes through the compositor.
    if (layers.size() == 1 && top.clip->media == orxt::MediaKind::Movie && !top.transition &&
        !offline.count(top.path) && top.clip->transformAt(top.sourceFrame).isIdentity())
        return passThrough(top, out);
    ++conformed;
    if (Status s = compositor.begin(format.width, format.height, format.colours); !s.ok()) return s;
    // New for each frame, so the count of every file starts again at instance 0.
    std::map<std::string, size_t> readersUsed;
    for (size_t i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        // An outgoing layer is mixed only when its incoming partner comes right after it on the
        // same track. One without a partner is drawn onto the canvas like any other.
        const bool mixed = layer.transition && !layer.transition->incoming &&
                           i + 1 < layers.size() && layers[i + 1].track == layer.track &&
                           layers[i + 1].transition;
        if (!mixed) {
            compositor.setTarget(Compositor::Target::Canvas);
            if (Status s = draw(layer, &readersUsed); !s.ok()) return s;
            continue;
        }
        compositor.setTarget(Compositor::Target::Outgoing);
        if (Status s = draw(layer, &readersUsed); !s.ok()) return s;
        compositor.setTarget(Compositor::Target::Incoming);
        // Moves i on to the incoming layer, so that the loop does not draw it a second time.
        if (Status s = draw(layers[++i], &readersUsed); !s.ok()) return s;
        const orxt::Transition& transition = *layer.transition->transition;
        // Progress and kind come from the outgoing layer; both sides must be drawn by now.
        compositor.mix(transition.kind, layer.progress, transition.direction);
    }
    return compositor.finish(format.pixelFormat, out);
}

Status Renderer::picture(int64_t frame, const AVFrame** out) {
    Status s = impl_->compose(layersAt(impl_->project, impl_->video, frame), out);
    // After compose(), so that the reader that has just answered counts as the last used and the
    // pool does not take it for the next cut. It also runs when compose() failed.
    if (impl_->lookAhead > 0) impl_->prepareCuts(frame);
    if (!s.ok() || !impl_->burnSubtitles) return s;
    // Subtitles are burnt over the black frame too, where no clip lies.
    return impl_->subtitles.burn(frame, *out, out);
}

// For a frame that will not be seen: nothing is composed, but cuts that come near are still
// prepared.
void Renderer::skipPicture(int64_t frame) {
    if (impl_->lookAhead > 0) impl_->prepareCuts(frame);
}

Status Renderer::sound(int64_t frame, const AVFrame** out) {
    const int64_t first = firstSample(frame);
    // The length is the distance to the next frame's start, so sounds join without gap or overlap.
    // At 48000 Hz and 30000/1001 frames a second a frame lasts 1601.6 samples, so lengths vary
    // between 1601 and 1602.
    return impl_->mixer->mix(first, static_cast<int>(firstSample(frame + 1) - first), out);
}

}  // namespace orxr
