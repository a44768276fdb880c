#pragma once
// A movie the edit model is told about, with no file behind it: what the
// timeline's tests put on their tracks.

#include <QString>

#include "orxt/editor.h"

// `seconds` of 1280x720 at 25 fps with 48 kHz sound, as a prober would
// describe the file at `path`.
inline orxt::MediaInfo fakeMovieAt(const QString& path, int64_t seconds) {
    orxt::MediaInfo m;
    m.path = path;
    m.hasVideo = m.hasAudio = true;
    m.width = 1280;
    m.height = 720;
    m.frameRate = {25, 1};
    m.sampleRate = 48000;
    m.duration = {seconds, {1, 1}};
    return m;
}

// The same at /media/<name>.
inline orxt::MediaInfo fakeMovie(const QString& name, int64_t seconds) {
    return fakeMovieAt(QStringLiteral("/media/") + name, seconds);
}
