#pragma once
// The project of an hour the benchmarks use: 500 clips of 216 frames (7.2 s)
// from 20 ten-minute files at 29.97 fps with their sound, each clip from
// another place in its file.

#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

#include "orxt/editor.h"

namespace orxbench {

inline constexpr orxt::Rate kHourRate{30000, 1001};
inline constexpr int kHourClips = 500;
inline constexpr int kHourFiles = 20;

// pathOf(i): the path of file i (0 … 19); by default files that are not there.
inline orxt::Editor hourProject(const std::function<QString(int)>& pathOf = {}) {
    std::vector<orxt::MediaInfo> media;
    for (int i = 0; i < kHourClips; ++i) {
        orxt::MediaInfo m;
        m.path = pathOf ? pathOf(i % kHourFiles)
                        : QStringLiteral("/media/camera_%1.mp4")
                              .arg(i % kHourFiles, 2, 10, QLatin1Char('0'));
        m.hasVideo = m.hasAudio = true;
        m.width = 1920;
        m.height = 1080;
        m.frameRate = kHourRate;
        m.sampleRate = 48000;
        m.duration = {17982, kHourRate};
        const int64_t in = (i * 97) % (17982 - 216);
        m.markIn = orxt::RationalTime{in, kHourRate};
        m.markOut = orxt::RationalTime{in + 216, kHourRate};
        media.push_back(m);
    }
    orxt::Editor editor;
    if (!editor.addClips(media)) std::fprintf(stderr, "adding the clips failed\n");
    return editor;
}

}  // namespace orxbench
