#pragma once
// A file read whole, up to a size limit, for the readers of project and
// subtitle files: what fails is said with the file's kind and path.

#include <QByteArray>
#include <QString>

#include "orxt/status.h"

namespace orxt {

// `kind` starts the message: "The project file", "The subtitle file".
Result<QByteArray> readFileUpTo(const QString& path, qint64 limit, const QString& kind);

}  // namespace orxt
