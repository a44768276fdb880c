#pragma once
// The movie a "loadProject" names, as a local path.

#include <QString>

namespace trackdesk {

// File managers, drops and desktop launchers name files as URLs:
// "file:///home/a/my%20movie.mp4" (or with the host "localhost") is the local
// path "/home/a/my movie.mp4", percent-decoded. Any other text is taken as a
// path already, unchanged.
QString localMoviePath(const QString& named);

}  // namespace trackdesk
