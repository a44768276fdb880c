#include "movie_path.h"

#include <QUrl>

namespace trackdesk {

QString localMoviePath(const QString& named) {
    if (!named.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return named;
    QUrl url(named, QUrl::StrictMode);
    if (!url.isValid()) return named;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    // A file on another machine has no local path: the text stays as given.
    if (!url.isLocalFile() || !url.host().isEmpty()) return named;
    const QString path = url.toLocalFile();
    return path.isEmpty() ? named : path;
}

}  // namespace trackdesk
