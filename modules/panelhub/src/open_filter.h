#pragma once
// The file types the Open dialog offers: the extensions of the video and audio
// containers that the FFmpeg of this machine can read, in two groups, and
// the editor's projects.

#include <QString>
#include <QStringList>

namespace panelhub {

struct MediaExtensions {
    QStringList video;  // "mp4", "mkv", "ts", … (lower case, no dot)
    QStringList audio;  // "mp3", "m4a", "wav", …
};

// Asks the decoder library which of the known containers it has a demuxer for.
MediaExtensions demuxableExtensions();

// The dialog's filter: video, audio and projects (.otio) together, video,
// audio, projects, all files, with their names in the interface language.
QString openDialogFilter(const MediaExtensions& extensions);

}  // namespace panelhub
