/*
 * Walks the project's single picture track and turns each clip's overlap with the wanted frames
 * into a range of source frames, giving up at the first thing a plain copy could not reproduce.
 * The source is probed last, once the clips have shown which file it is. After a refusal `why`
 * holds the reason and the plan may be half filled, so it is of use only when the result is true.
 */
#include "smart_cut.h"

#include <QJsonArray>
#include <algorithm>

#include "orxt/otio_file.h"
#include "render/media_probe.h"

namespace orxrender {

bool planSmartCut(const orxt::Project& project, const std::string& baseDir, int64_t in, int64_t out,
                  const std::string& output, SmartPlan* plan, std::string* why) {
    const QString name = QString::fromStdString(output);
    if (!name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) &&
        !name.endsWith(QLatin1String(".mkv"), Qt::CaseInsensitive)) {
        *why = "a lossless cut of H.264 is written as .mp4 or .mkv";
        return false;
    }
    const orxt::Track* video = nullptr;
    for (const auto& track : project.tracks) {
        // Audio and empty tracks do not count. A subtitle track with items does, and is refused
        // like a second video track.
        if (track->items.empty() || track->kind == orxt::TrackKind::Audio) continue;
        if (track->kind != orxt::TrackKind::Video || video) {
            *why = "the project has more than one track";
            return false;
        }
        video = track.get();
    }
    if (!video) {
        *why = "the project has no picture";
        return false;
    }
    // The current clip's first project frame. Adding up durations is enough because gaps and
    // transitions are refused.
    int64_t at = 0;
    for (const orxt::Item& item : video->items) {
        const auto* clip = std::get_if<orxt::Clip>(&item);
        if (!clip) {
            *why = "the project has gaps or transitions";
            return false;
        }
        if (!clip->raw.value(QStringLiteral("effects")).toArray().isEmpty()) {
            *why = "a clip has effects";
            return false;
        }
        // What the compositor changes in a picture cannot be copied.
        if (clip->media != orxt::MediaKind::Movie) {
            *why = "a clip shows a still picture or text";
            return false;
        }
        if (!clip->transform.isIdentity() || !clip->keys.empty()) {
            *why = "a clip's picture is moved, cropped, turned or faded";
            return false;
        }
        if (!clip->raw.value(QStringLiteral("enabled")).toBool(true)) {
            *why = "a clip is switched off";
            return false;
        }
        std::string path =
            orxt::mediaPath(clip->mediaUrl, QString::fromStdString(baseDir)).toStdString();
        // The first clip sets the source the others must match, so the plan has to come in empty.
        if (plan->source.empty()) plan->source = path;
        if (path != plan->source) {
            *why = "the clips come from more than one file";
            return false;
        }
        // A clip at 100 with 50 frames from source frame 10, cut to [120, 200), overlaps in [120,
        // 150). The shift is 10 - 100 = -90, which gives source frames [30, 60).
        const int64_t from = std::max(at, in), to = std::min(at + clip->source.duration, out);
        if (from < to) {
            const int64_t shift = clip->source.start - at;
            plan->ranges.push_back({from + shift, to + shift});
        }
        at += clip->source.duration;
    }
    orxr::VideoInfo info;
    orxr::Status s = orxr::probeVideo(plan->source, &info);
    if (!s.ok()) {
        *why = s.message;
        return false;
    }
    // The ranges count one source frame for each project frame, which holds only at equal rates.
    if (info.width != project.format.width || info.height != project.format.height ||
        info.frameRate != project.format.frameRate) {
        *why = "the source's size or rate is not the project's";
        return false;
    }
    return true;
}

}  // namespace orxrender
