/*
 * Reads and writes the file's times and ranges. On the way in, readRange calls readUnits for start
 * and duration, which takes the JSON apart in readTime and converts the count in toUnits; a rate
 * number is turned into an exact fraction before any arithmetic uses it. On the way out, writeTime
 * emits the rate as a number that rateFromNumber can turn back into the fraction. Errors carry the
 * caller's `what` in front.
 */
#include "otio_time.h"

#include <QObject>
#include <cmath>

namespace orxt::otio {

SchemaName schemaOf(const QJsonObject& object) {
    const QString text = object.value(QLatin1String("OTIO_SCHEMA")).toString();
    // Splits at the last dot, so a name may contain dots itself. "Clip" and "Clip.x" both give the
    // name Clip with version 0, and a text that starts with its one dot is returned whole.
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return {text, 0};
    bool ok = false;
    const int version = text.mid(dot + 1).toInt(&ok);
    return {text.left(dot), ok && version > 0 ? version : 0};
}

Result<Rate> rateFromNumber(double number) {
    if (!std::isfinite(number) || number <= 0 || number > 1e7)
        return Status::failure(QObject::tr("a rate of %1").arg(number));
    // Whole rates, the NTSC family (n*1000/1001) and rates given to 1/100 or 1/1000.
    for (int64_t den : {1, 1001, 100, 1000}) {
        const double num = std::round(number * static_cast<double>(den));
        if (std::fabs(num / static_cast<double>(den) - number) <= 1e-9 * number)
            return Rate{static_cast<int64_t>(num), den}.reduced();
    }
    // Anything else is rounded to millionths. The limit of 1e7 above keeps the numerator at 1e13
    // or less, well inside int64.
    return Rate{static_cast<int64_t>(std::llround(number * 1e6)), 1000000}.reduced();
}

namespace {

// Adds the closing full stop, so `why` is passed without one.
Status bad(const QString& what, const QString& why) {
    return Status::failure(QObject::tr("%1: %2.").arg(what, why));
}

Status expectSchema(const QJsonObject& object, const char* name, const QString& what) {
    const SchemaName schema = schemaOf(object);
    // A missing schema is let through and the version is not looked at; what fails is an object
    // that says it is something else.
    if (object.contains(QLatin1String("OTIO_SCHEMA")) && schema.name != QLatin1String(name))
        return bad(what, QObject::tr("a %1 where a %2 belongs").arg(schema.name, name));
    return Status::success();
}

}  // namespace

Result<FileTime> readTime(const QJsonValue& value, const QString& what) {
    if (!value.isObject()) return bad(what, QObject::tr("not a time"));
    const QJsonObject object = value.toObject();
    if (Status s = expectSchema(object, "RationalTime", what); !s) return s;
    const QJsonValue rate = object.value(QLatin1String("rate"));
    const QJsonValue count = object.value(QLatin1String("value"));
    if (!rate.isDouble() || !count.isDouble())
        return bad(what, QObject::tr("a time without a numeric rate and value"));
    auto exact = rateFromNumber(rate.toDouble());
    if (!exact) return bad(what, exact.message());
    const double v = count.toDouble();
    // 9.0e15 lies just below 2^53, so whole counts up to here are exact in a double and toUnits
    // can cast them.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return bad(what, QObject::tr("a time out of range"));
    return FileTime{v, exact.value()};
}

Result<int64_t> toUnits(const FileTime& time, Rate units, const QString& what) {
    const double whole = std::trunc(time.value);
    // Whole counts stay in integers, where the rescaling is rounded once. Going through floating
    // point could shift a large count.
    if (whole == time.value) {
        auto exact = rescaleRounded(static_cast<int64_t>(whole), time.rate, units);
        if (!exact) return bad(what, QObject::tr("a time out of range"));
        return *exact;
    }
    // A fractional count (another tool's): the nearest unit.
    const long double seconds =
        static_cast<long double>(time.value) * time.rate.den / time.rate.num;
    const long double scaled = seconds * units.num / units.den;
    // Tested before llround, whose result is unspecified for a value that does not fit.
    if (!std::isfinite(static_cast<double>(scaled)) ||
        std::fabs(static_cast<double>(scaled)) > 9.0e15)
        return bad(what, QObject::tr("a time out of range"));
    return static_cast<int64_t>(std::llround(scaled));
}

Result<int64_t> readUnits(const QJsonValue& value, Rate units, const QString& what) {
    auto time = readTime(value, what);
    if (!time) return time.status();
    return toUnits(time.value(), units, what);
}

// An absent range is a success without a value, which callers must tell apart from a failure.
// Start and duration are rounded separately: 10.4 and 10.4 give 10 and 10, so the end is 20
// although 20.8 is nearer to 21. Negative durations are passed on for the caller to judge.
Result<std::optional<Span>> readRange(const QJsonValue& value, Rate units, const QString& what) {
    if (value.isNull() || value.isUndefined()) return std::optional<Span>();
    if (!value.isObject()) return bad(what, QObject::tr("not a time range"));
    const QJsonObject object = value.toObject();
    if (Status s = expectSchema(object, "TimeRange", what); !s) return s;
    auto start = readUnits(object.value(QLatin1String("start_time")), units, what);
    if (!start) return start.status();
    auto duration = readUnits(object.value(QLatin1String("duration")), units, what);
    if (!duration) return duration.status();
    return std::optional<Span>(Span{start.value(), duration.value()});
}

QJsonObject writeTime(int64_t value, Rate rate) {
    QJsonObject time;
    time.insert(QLatin1String("OTIO_SCHEMA"), QLatin1String("RationalTime.1"));
    const Rate r = rate.reduced();
    // Reducing first lets a rate such as 50/2 be written as the integer 25; a fraction like
    // 30000/1001 has to go out as a decimal number.
    if (r.den == 1)
        time.insert(QLatin1String("rate"), static_cast<qint64>(r.num));
    else
        time.insert(QLatin1String("rate"), static_cast<double>(r.num) / static_cast<double>(r.den));
    time.insert(QLatin1String("value"), static_cast<qint64>(value));
    return time;
}

QJsonObject writeRange(Span span, Rate rate) {
    QJsonObject range;
    range.insert(QLatin1String("OTIO_SCHEMA"), QLatin1String("TimeRange.1"));
    range.insert(QLatin1String("start_time"), writeTime(span.start, rate));
    range.insert(QLatin1String("duration"), writeTime(span.duration, rate));
    return range;
}

}  // namespace orxt::otio
