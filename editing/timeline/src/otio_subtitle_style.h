#pragma once
// A subtitle track's style as the object in its metadata["orx"]["subtitle_style"].
#include <QJsonObject>
#include <QJsonValue>

#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt::otio {

QJsonObject writeSubtitleStyle(const SubtitleStyle& style);
// Fields left out keep their defaults (a file of an older version); a field
// of the wrong type or out of range fails, saying which.
Result<SubtitleStyle> readSubtitleStyle(const QJsonValue& value, const QString& where);

}  // namespace orxt::otio
