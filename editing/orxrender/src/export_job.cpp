/*
 * Copies the renderer's format into an output spec, opens the writer, then pulls each frame of the
 * range from the renderer and hands it on before drawing the next. The writer's timeline starts at
 * zero wherever the range lies in the project, so frame and sample numbers are shifted on the way.
 */
#include "export_job.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace orxrender {

std::string runExport(orxr::Renderer& renderer, orxa::encode::MovieWriter& writer,
                      const ExportJob& job, bool* cancelled) {
    using orxa::encode::StatusCode;
    *cancelled = false;
    const orxr::RenderFormat& f = renderer.format();
    orxa::encode::OutputSpec spec;
    spec.path = job.output;
    spec.preset = job.preset;
    spec.overwrite = job.overwrite;
    orxa::encode::VideoSpec video;
    video.width = f.width;
    video.height = f.height;
    video.pixelFormat = f.pixelFormat;
    video.frameRate =
        AVRational{static_cast<int>(f.frameRate.num), static_cast<int>(f.frameRate.den)};
    video.colorRange = f.colours.colorRange;
    video.colorSpace = f.colours.colorSpace;
    video.colorPrimaries = f.colours.colorPrimaries;
    video.colorTransfer = f.colours.colorTransfer;
    spec.video = video;
    if (f.hasSound)
        spec.audio = orxa::encode::AudioSpec{f.sampleRate, f.channels, AV_SAMPLE_FMT_FLTP};
    for (const orxt::SubtitleCue& cue : job.subtitles)
        spec.subtitles.push_back({cue.startMs, cue.endMs, cue.text.toStdString()});

    // An empty string means success to the caller, so a status without a message falls back to its
    // name.
    auto failed = [&](const orxa::encode::Status& s) {
        *cancelled = s.code == StatusCode::Cancelled;
        return s.message.empty() ? std::string(orxa::encode::statusName(s.code)) : s.message;
    };
    orxa::encode::Status s = writer.open(spec);
    if (!s.ok()) return failed(s);
    const int64_t total = job.out - job.in;
    const int64_t sampleBase = renderer.firstSample(job.in);
    for (int64_t n = job.in; n < job.out; ++n) {
        // The flag is polled once per frame; a cancel that reaches the writer from another thread
        // in between comes back as a Cancelled status through failed().
        if (job.cancel && job.cancel->load()) {
            writer.cancel();
            *cancelled = true;
            return "cancelled";
        }
        const AVFrame* picture = nullptr;
        orxr::Status r = renderer.picture(n, &picture);
        if (!r.ok()) return r.message;
        s = writer.writeVideo(picture, n - job.in);
        if (!s.ok()) return failed(s);
        if (f.hasSound) {
            const AVFrame* sound = nullptr;
            r = renderer.sound(n, &sound);
            if (!r.ok()) return r.message;
            // If firstSample gives 192000 for the range's first frame and 193920 for the next,
            // that next frame's sound is written at 1920.
            s = writer.writeAudio(sound, renderer.firstSample(n) - sampleBase);
            if (!s.ok()) return failed(s);
        }
        // Counts finished frames: a range of 100 to 150 reports 1 of 50 up to 50 of 50, the last
        // before finish() has completed the file.
        if (job.progress) job.progress(n - job.in + 1, total);
    }
    s = writer.finish();
    if (!s.ok()) return failed(s);
    return {};
}

}  // namespace orxrender
