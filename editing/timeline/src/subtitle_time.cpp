#include "subtitle_time.h"

#include <QObject>
#include <QStringList>

#include "orxt/subtitle_file.h"

namespace orxt {

namespace {

// The digits of `part` as a number; empty when it holds anything else or
// more than `maxDigits` of them.
std::optional<int64_t> digits(const QString& part, int maxDigits) {
    if (part.isEmpty() || part.size() > maxDigits) return std::nullopt;
    int64_t value = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

}  // namespace

std::optional<int64_t> parseTimestamp(const QString& text, QString* why) {
    const QString noTime =
        QObject::tr("\"%1\" is no time (hours:minutes:seconds,milliseconds).").arg(text);
    const int sep =
        std::max(text.lastIndexOf(QLatin1Char(',')), text.lastIndexOf(QLatin1Char('.')));
    QString clock = sep < 0 ? text : text.left(sep);
    const QString fraction = sep < 0 ? QString() : text.mid(sep + 1);
    const QStringList parts = clock.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) {
        *why = noTime;
        return std::nullopt;
    }
    // Hours up to six digits: no overflow, and a film is never that long.
    const auto hours =
        parts.size() == 3 ? digits(parts[0].trimmed(), 6) : std::optional<int64_t>(0);
    const auto minutes = digits(parts[parts.size() - 2].trimmed(), 2);
    const auto seconds = digits(parts[parts.size() - 1].trimmed(), 2);
    const auto fractionValue = fraction.isEmpty() ? std::optional<int64_t>(0) : digits(fraction, 3);
    if (!hours || !minutes || !seconds || !fractionValue) {
        *why = noTime;
        return std::nullopt;
    }
    if (*minutes > 59 || *seconds > 59) {
        *why = QObject::tr("\"%1\" has minutes or seconds past 59.").arg(text);
        return std::nullopt;
    }
    int64_t ms = *fractionValue;
    for (int i = fraction.size(); i < 3; ++i) ms *= 10;
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + ms;
}

std::optional<std::pair<int64_t, int64_t>> parseTimingLine(const QString& line, QString* why) {
    const int arrow = line.indexOf(QLatin1String("-->"));
    const QString startText = line.left(arrow).trimmed();
    // After the end time, WebVTT puts cue settings and some SubRip files
    // their position (X1:… Y1:…): the end is the first word.
    const QString rest = line.mid(arrow + 3).trimmed();
    const QString endText = rest.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
                                .section(QLatin1Char('\t'), 0, 0);
    const auto start = parseTimestamp(startText, why);
    if (!start) return std::nullopt;
    const auto end = parseTimestamp(endText, why);
    if (!end) return std::nullopt;
    if (*end < *start) {
        *why = QObject::tr("The cue ends (%1) before it starts (%2).")
                   .arg(srtTimestamp(*end), srtTimestamp(*start));
        return std::nullopt;
    }
    // Shown for no time at all: nothing a timeline can hold.
    if (*end == *start) {
        *why = QObject::tr("The cue ends when it starts (%1).").arg(srtTimestamp(*start));
        return std::nullopt;
    }
    return std::make_pair(*start, *end);
}

QString srtTimestamp(int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(f, 3, 10, QLatin1Char('0'));
}

}  // namespace orxt
