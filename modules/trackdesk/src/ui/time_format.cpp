/*
 * Turns milliseconds into the text of a chosen mode and decides which modes a movie or sound alone
 * offers. text and lengthText differ in how they find the frame number: a position takes its index
 * from the grid, a length is rounded to a count. Both then go through format, with negative times
 * taken as 0.
 */
#include "time_format.h"

#include <algorithm>
#include <cmath>

namespace trackdesk {
namespace {

QString twoDigits(long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

// Starts from the mode on show, so a stored Timecode with sound alone counts as Seconds and leads
// to Samples.
TimeMode nextTimeMode(TimeMode mode, bool soundOnly) {
    switch (offeredTimeMode(mode, soundOnly)) {
        case TimeMode::Timecode:
            return TimeMode::Frames;
        case TimeMode::Frames:
            return TimeMode::Seconds;
        case TimeMode::Seconds:
            return soundOnly ? TimeMode::Samples : TimeMode::Timecode;
        case TimeMode::Samples:
            break;
    }
    return TimeMode::Seconds;
}

TimeMode offeredTimeMode(TimeMode mode, bool soundOnly) {
    if (soundOnly) return mode == TimeMode::Samples ? mode : TimeMode::Seconds;
    return mode == TimeMode::Samples ? TimeMode::Timecode : mode;
}

const char* timeModeName(TimeMode mode) {
    switch (mode) {
        case TimeMode::Timecode:
            return "timecode";
        case TimeMode::Frames:
            return "frames";
        case TimeMode::Seconds:
            return "seconds";
        case TimeMode::Samples:
            break;
    }
    return "samples";
}

QString clockText(int ms, bool tenths) {
    // Rounding comes before the split into fields, so it carries over: 59960 ms with tenths is 600
    // tenths and reads 1:00.0, not 0:60.0.
    const long long tenth = std::llround(std::max(0, ms) / 100.0);
    const long long seconds = tenths ? tenth / 10 : std::llround(std::max(0, ms) / 1000.0);
    QString out = seconds >= 3600 ? QString::number(seconds / 3600) + ':' +
                                        twoDigits(seconds / 60 % 60) + ':' + twoDigits(seconds % 60)
                                  : QString::number(seconds / 60) + ':' + twoDigits(seconds % 60);
    if (tenths) out += '.' + QString::number(tenth % 10);
    return out;
}

QString TimeFormat::text(int ms, TimeMode mode) const {
    ms = std::max(0, ms);
    return format(ms, grid.frameIndex(ms), mode);
}

QString TimeFormat::lengthText(int ms, TimeMode mode) const {
    ms = std::max(0, ms);
    // At 29.97 frames a second and origin 0, 10010 ms give 299.9997, which rounds to 300.
    const double frames = (ms - grid.originMs) * grid.fps / 1000.0;
    return format(ms, std::max(0LL, std::llround(frames)), mode);
}

QString TimeFormat::format(int ms, long long frame, TimeMode mode) const {
    switch (mode) {
        case TimeMode::Frames:
            return QString::number(frame);
        case TimeMode::Samples:
            // The product needs 64 bits: 60000 ms at 48000 samples a second make 2880000000 before
            // the division.
            return QString::number(static_cast<long long>(ms) * sampleRate / 1000);
        case TimeMode::Timecode: {
            // Non-drop-frame timecode: whole frames counted at the nominal rate.
            const long long nominal = std::max<long long>(1, std::llround(grid.fps));
            // At 29.97 the nominal rate is 30, so frame 1800 reads 00:01:00:00. Its lower bound of
            // 1 keeps a rate of 0 from dividing by zero.
            const long long seconds = frame / nominal;
            return twoDigits(seconds / 3600) + ':' + twoDigits(seconds / 60 % 60) + ':' +
                   twoDigits(seconds % 60) + ':' + twoDigits(frame % nominal);
        }
        case TimeMode::Seconds:
            break;
    }
    // Without hours the minutes run on past 59: 4500000 ms reads 75:00.000, and with hours
    // 1:15:00.000.
    const long long minutes = hours ? ms / 60000 % 60 : ms / 60000;
    QString out = twoDigits(minutes) + ':' + twoDigits(ms / 1000 % 60) + '.' +
                  QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    if (hours) out.prepend(QString::number(ms / 3600000) + ':');
    return out;
}

}  // namespace trackdesk
