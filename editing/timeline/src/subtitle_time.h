#pragma once
// Timestamps of SubRip ("01:02:03,456") and WebVTT ("01:02:03.456", hours
// optional) in whole milliseconds.
#include <QString>
#include <optional>
#include <utility>

namespace orxt {

// "[H:]MM:SS[,.]mmm": either separator, 1 to 3 digits of fraction (",5" is
// half a second). Empty, with why, when it is no time.
std::optional<int64_t> parseTimestamp(const QString& text, QString* why);

// "START --> END [settings]": the cue's start and end. Empty, with why, when
// a time cannot be read or the cue ends before it starts or as it starts.
std::optional<std::pair<int64_t, int64_t>> parseTimingLine(const QString& line, QString* why);

}  // namespace orxt
