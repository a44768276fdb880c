/*
 * Takes files dropped on the timeline from the drag's data to clips in the project. droppedFiles
 * reads the paths, dropFrame moves a position inside a clip to one of its edges, and insertFiles
 * probes the files and inserts them; each works alone and keeps no state.
 */
#include "timeline_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "media_probe.h"
#include "project_session.h"
#include "timeline_layout.h"

namespace trackdesk {

QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data) return files;
    // The media panel's own format wins, and its result stands even if no line is an absolute
    // path; URLs are read only when that format is absent.
    if (data->hasFormat(QLatin1String(kMediaMime))) {
        const QString text = QString::fromUtf8(data->data(QLatin1String(kMediaMime)));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (QFileInfo(line.trimmed()).isAbsolute()) files << line.trimmed();
        return files;
    }
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

int64_t dropFrame(const TimelineLayout& layout, int64_t frame) {
    // Files go to the first video track (the lowest video row on screen).
    std::optional<size_t> first;
    const auto& rows = layout.rows();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].kind == orxt::TrackKind::Video &&
            (!first || rows[r].track < rows[*first].track))
            first = r;
    const ClipBox* box = first ? layout.clipAt(*first, frame) : nullptr;
    if (!box) return frame;
    // For a clip over [100, 200), a drop at 150 is equally far from both edges and goes to 100,
    // while 151 goes to 200.
    return frame - box->start <= box->end - frame ? box->start : box->end;
}

orxt::Status insertFiles(ProjectSession& session, const QStringList& files, int64_t frame) {
    std::vector<orxt::MediaInfo> media;
    QStringList problems;
    for (const QString& file : files) {
        auto probed = probeMedia(file);
        if (probed)
            media.push_back(probed.value());
        else
            problems << probed.message();
    }
    // All readable files go in through one edit, in the order given. A failed probe still makes
    // the result a failure although the others were inserted, so a failure does not mean the
    // project is unchanged.
    if (!media.empty()) {
        const orxt::Status status =
            session.edit([&](orxt::Editor& e) { return e.insertClips(media, frame); });
        // Put first, since a refused edit concerns all the files and a probe message just one.
        if (!status) problems.prepend(status.message());
    }
    return problems.isEmpty() ? orxt::Status::success()
                              : orxt::Status::failure(problems.join(QLatin1Char(' ')));
}

}  // namespace trackdesk
