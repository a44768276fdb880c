#pragma once
// Replaces a file whole or not at all: the bytes go to a new file beside it,
// are checked written and synced to disk, and only then renamed over the old
// one. (QSaveFile of Qt 5.15 commits a file cut short when the disk takes
// only part of a write, e.g. at a file size limit.)

#include <QByteArray>
#include <QString>

#include "orxt/status.h"

namespace orxt {

Status writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace orxt
