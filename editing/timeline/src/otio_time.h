#pragma once
// OpenTimelineIO's RationalTime.1 and TimeRange.1 as JSON, to and from whole
// counts of a track's units. The file gives rates and values as JSON numbers;
// a rate is read as the exact fraction it stands for (29.97002997... is
// 30000/1001) and a value is rounded to the nearest unit of the track.

#include <QJsonObject>
#include <QJsonValue>

#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt::otio {

// "Clip.2" → {"Clip", 2}; version 0 when the text is not of that form.
struct SchemaName {
    QString name;
    int version = 0;
};
SchemaName schemaOf(const QJsonObject& object);

// The exact rate a file's number stands for.
Result<Rate> rateFromNumber(double number);

struct FileTime {
    double value = 0;
    Rate rate;
};
Result<FileTime> readTime(const QJsonValue& value, const QString& what);
// The nearest count of units at `units`.
Result<int64_t> toUnits(const FileTime& time, Rate units, const QString& what);
Result<int64_t> readUnits(const QJsonValue& value, Rate units, const QString& what);
// A TimeRange.1 as start and duration in units; nullopt for a JSON null.
Result<std::optional<Span>> readRange(const QJsonValue& value, Rate units, const QString& what);

QJsonObject writeTime(int64_t value, Rate rate);
QJsonObject writeRange(Span span, Rate rate);

}  // namespace orxt::otio
