#include "render/renderer.h"

#include <map>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include "audio_reader.h"
#include "conform.h"
#include "render/layers.h"
#include "sound_mixer.h"
#include "subtitle_burner.h"
#include "video_reader.h"

namespace orxr {

struct Renderer::Impl {
    orxt::Project project;
    RenderFormat format;
    std::vector<TrackIndex> video;
    std::map<std::string, std::unique_ptr<VideoReader>> readers;
    std::unique_ptr<SoundMixer> mixer;
    Conformer conformer;
    SubtitleBurner subtitles;
    bool burnSubtitles = true;
    ff::FramePtr black;
    int64_t frames = 0;
    int64_t conformed = 0;

    Status openVideo(const std::string& baseDir);
    Status compose(const std::vector<Layer>& layers, const AVFrame** out);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const RenderFormat& Renderer::format() const { return impl_->format; }
int64_t Renderer::frameCount() const { return impl_->frames; }
int64_t Renderer::conformedPictures() const { return impl_->conformed; }

int64_t Renderer::sourceSeeks() const {
    int64_t seeks = 0;
    for (const auto& [path, reader] : impl_->readers) seeks += reader->seeks();
    return seeks;
}

int64_t Renderer::firstSample(int64_t frame) const {
    const orxt::Rate r = impl_->format.frameRate;
    return orxt::divideRounded(static_cast<__int128>(frame) * impl_->format.sampleRate * r.den,
                               r.num);
}

Status Renderer::Impl::openVideo(const std::string& baseDir) {
    int depth = 0;
    bool first = true;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        if (project.track(t).kind != orxt::TrackKind::Video) continue;
        video.emplace_back(project, t, baseDir);
        for (const TrackIndex::Placed& p : video.back().clips()) {
            auto& reader = readers[p.path];
            if (reader) continue;
            reader = std::make_unique<VideoReader>();
            Status s = reader->open(p.path);
            if (!s.ok()) return s;
            const VideoInfo& info = reader->info();
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(info.pixelFormat);
            int d = desc ? desc->comp[0].depth : 8;
            if (first || d > depth) {
                format.pixelFormat = info.pixelFormat;
                format.colours = info;
                depth = d;
                first = false;
            }
        }
    }
    return Status::success();
}

Status Renderer::open(const orxt::Project& project, const std::string& baseDir) {
    Impl& d = *impl_;
    d.project = project;
    d.format.width = project.format.width;
    d.format.height = project.format.height;
    d.format.frameRate = project.format.frameRate;
    d.format.sampleRate = project.format.sampleRate;
    d.frames = project.durationFrames();
    Status s = d.openVideo(baseDir);
    if (!s.ok()) return s;
    d.mixer = std::make_unique<SoundMixer>();
    s = d.mixer->open(d.project, baseDir);
    if (!s.ok()) return s;
    d.format.hasSound = d.mixer->hasClips();
    d.subtitles.open(d.project);
    d.black = blackFrame(d.format.width, d.format.height, d.format.pixelFormat,
                         d.format.colours.colorRange);
    if (!d.black) return Status::failure("out of memory");
    return Status::success();
}

Status Renderer::Impl::compose(const std::vector<Layer>& layers, const AVFrame** out) {
    if (layers.empty()) {
        *out = black.get();
        return Status::success();
    }
    // The topmost layer covers the frame; the layers below are for the
    // composition of tracks to come.
    const Layer& top = layers.back();
    VideoReader& reader = *readers.at(top.path);
    const AVFrame* frame = nullptr;
    Status s = reader.frameAt(top.sourceTime, &frame);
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
    ++conformed;
    s = conformer.fit(frame, format.width, format.height, format.pixelFormat, out);
    if (!s.ok()) return Status::failure(top.path + ": " + s.message);
    return Status::success();
}

void Renderer::setBurnSubtitles(bool on) { impl_->burnSubtitles = on; }

Status Renderer::picture(int64_t frame, const AVFrame** out) {
    Status s = impl_->compose(layersAt(impl_->project, impl_->video, frame), out);
    if (!s.ok() || !impl_->burnSubtitles) return s;
    return impl_->subtitles.burn(frame, *out, out);
}

Status Renderer::sound(int64_t frame, const AVFrame** out) {
    const int64_t first = firstSample(frame);
    return impl_->mixer->mix(first, static_cast<int>(firstSample(frame + 1) - first), out);
}

}  // namespace orxr
