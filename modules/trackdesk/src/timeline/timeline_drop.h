#pragma once
// Files dropped on the timeline: from the file manager (file URLs) or from
// the media panel ("application/x-orx-media", a path per line). They go in
// one after the other where they are dropped, on the first video and audio
// tracks, moving what follows on; a drop inside a clip goes in at the nearer
// of its edges rather than cutting it.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "orxt/status.h"

class QMimeData;

namespace trackdesk {

class ProjectSession;
class TimelineLayout;

inline constexpr char kMediaMime[] = "application/x-orx-media";

// The local files a drop carries (none when it carries no file).
QStringList droppedFiles(const QMimeData* data);
// Where a drop at `frame` goes in.
int64_t dropFrame(const TimelineLayout& layout, int64_t frame);
// Probes the files and puts them in at `frame` as one edit; what could not be
// added is said in the result's message (the others go in).
orxt::Status insertFiles(ProjectSession& session, const QStringList& files, int64_t frame);

}  // namespace trackdesk
