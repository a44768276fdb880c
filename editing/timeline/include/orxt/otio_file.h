#pragma once
// The project file: OpenTimelineIO JSON (.otio). Read: Timeline.1/.2,
// Stack.1, Track.1 (kind Video, Audio, or Subtitle with our style; other
// kinds are kept whole),
// Clip.1 and Clip.2, Gap.1, Transition.1, ExternalReference.1 and other
// media references, RationalTime.1, TimeRange.1. Written: the same, clips as
// Clip.2. What the format has no field for (the project's size and rates, a
// clip's link and volume, a cue's text, a subtitle track's style) lives in the objects' metadata
// under "orx". Anything else a file holds (other tools' metadata, effects, markers, schemas this
// model does not know) is written back as it was read.
//
// Times are written at the track's own rate: project frames on video
// tracks, samples on audio tracks.

#include <QByteArray>
#include <QString>

#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt {

// The largest project file read (a project of an hour of 500 clips is
// about 1 MB).
constexpr qint64 kMaxProjectBytes = 64 * 1024 * 1024;

Result<Project> readOtio(const QByteArray& json);
QByteArray writeOtio(const Project& project);

// Reads the file; a failure says what is wrong with it.
Result<Project> loadProject(const QString& path);
// Writes a temporary file beside `path`, syncs it and renames it over the
// old one: a failed save leaves the old file as it was and says why.
Status saveProject(const Project& project, const QString& path);

// The local file a target_url names: a file:// URL or an absolute path;
// a relative path is taken from `baseDir` (the project file's folder).
QString mediaPath(const QString& targetUrl, const QString& baseDir = QString());

}  // namespace orxt
