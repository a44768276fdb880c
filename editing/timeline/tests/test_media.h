#pragma once
// Files to add to a project, described as a prober would (the model opens
// no media), and a project's saved form to compare states by.

#include <QString>

#include "orxt/editor.h"
#include "orxt/otio_file.h"

namespace orxt::test {

// A movie of `seconds` (rounded to whole frames) with picture at `rate` and
// 48 kHz sound as long as the picture.
inline MediaInfo movie(const QString& name, int64_t seconds, Rate rate = {30000, 1001},
                       bool sound = true) {
    MediaInfo m;
    m.path = QStringLiteral("/media/") + name;
    m.hasVideo = true;
    m.width = 1920;
    m.height = 1080;
    m.frameRate = rate;
    m.hasAudio = sound;
    m.sampleRate = 48000;
    m.duration = RationalTime{rescaleRounded(seconds, {1, 1}, rate).value_or(0), rate};
    return m;
}

inline QByteArray saved(const Project& project) { return writeOtio(project); }

// The clip ids of a track in order.
inline std::vector<ClipId> clipsOn(const Project& project, size_t track) {
    std::vector<ClipId> ids;
    for (const auto& item : project.track(track).items)
        if (auto* c = std::get_if<Clip>(&item)) ids.push_back(c->id);
    return ids;
}

// Start and length of every item on a track, gaps as negative lengths.
inline std::vector<std::pair<int64_t, int64_t>> layout(const Project& project, size_t track) {
    std::vector<std::pair<int64_t, int64_t>> out;
    int64_t at = 0;
    for (const auto& item : project.track(track).items) {
        const int64_t d = itemDuration(item);
        out.push_back({at, std::holds_alternative<Gap>(item) ? -d : d});
        at += d;
    }
    return out;
}

}  // namespace orxt::test
