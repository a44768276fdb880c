/*
 * Finds the media files a project uses that are not on disk, words the refusal that names them,
 * and paints the pictures shown in their place. The search goes through a TrackIndex per track, so
 * clips switched off and hidden video tracks do not count as missing.
 */
#include "offline_media.h"

#include <QFileInfo>

#include "render/layers.h"
#include "text_painter.h"

namespace orxr {

std::vector<std::string> missingMediaFiles(const orxt::Project& project,
                                           const std::string& baseDir) {
    std::vector<std::string> missing;
    std::set<std::string> seen;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const TrackIndex index(project, t, baseDir);
        for (const TrackIndex::Placed& p : index.clips()) {
            if (p.clip->media == orxt::MediaKind::Text || p.path.empty()) continue;
            // A path is marked as seen before the disk is asked, so a file used by many clips is
            // looked up once.
            if (!seen.insert(p.path).second) continue;
            if (!QFileInfo::exists(QString::fromStdString(p.path))) missing.push_back(p.path);
        }
    }
    return missing;
}

// The result is a failure even for an empty list, so callers have to check for missing files
// first.
Status offlineRefusal(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : "; ") + file + ": the file does not exist";
    return Status::failure(text + " (media offline: moved, renamed or on a disk not mounted; " +
                           (files.size() == 1 ? "relink it first)" : "relink them first)"));
}

const QImage& OfflinePictures::pictureFor(const std::string& path, int width, int height) {
    // A new path gets an empty image, whose size cannot match a real frame, and so is painted
    // below. The returned reference stays valid as the map grows, but asking for the same path in
    // another size repaints that very image.
    QImage& picture = pictures_[path];
    if (picture.width() == width && picture.height() == height) return picture;
    picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    TextStyle style;
    // A height of 1080 gives 67 pixels; below 128 the text stays at 8.
    style.sizePx = std::max(8, height / 16);
    style.outlinePx = 0;
    style.anchorY = 500;
    style.vertical = TextStyle::VerticalAnchor::Middle;
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    // Without fonts the picture stays black: the clip's place is still shown.
    (void)drawText(picture, QStringLiteral("Media offline: %1").arg(name), style);
    return picture;
}

}  // namespace orxr
