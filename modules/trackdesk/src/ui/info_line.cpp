/*
 * Puts a movie's facts into one line of translated text. Sound alone returns early with a fixed
 * pattern; otherwise the parts are gathered in a list and joined at the end, so a missing fact
 * leaves no stray separator.
 */
#include "info_line.h"

#include <QStringList>
#include <algorithm>

#include "texts.h"
#include "time_format.h"

namespace trackdesk {
namespace {

QString channelsText(int channels) {
    if (channels == 1) return translated("mono", "channels_mono");
    if (channels == 2) return translated("stereo", "channels_stereo");
    return translated("%1 channels", "channels_many").arg(channels);
}

// "48 kHz", "44.1 kHz".
QString kiloHertz(int hz) { return QString::number(hz / 1000.0, 'g', 6) + QStringLiteral(" kHz"); }

// "4.32 s" under a minute (what rounds to 60.00 s is a minute), "30:00" or "1:02:03" from there.
QString lengthText(int ms) {
    // 59994 ms gives "59.99 s", while 59995 goes to the clock; a negative length reads as zero
    // seconds.
    if (ms < 59995) return translated("%1 s", "seconds").arg(std::max(0, ms) / 1000.0, 0, 'f', 2);
    return clockText(ms);
}

}  // namespace

QString infoLine(const MovieFacts& facts) {
    const QString seconds = lengthText(facts.info.durationMs);
    if (facts.audioOnly())
        return translated("audio only · %1 kHz · %2 · %3", "info_audio")
            .arg(QString::number(facts.sampleRate / 1000.0, 'g', 6), channelsText(facts.channels),
                 seconds);
    // Each arg() fills the lowest numbered marker left, so the calls must keep the order of the
    // markers' numbers.
    QStringList parts{translated("%1 × %2 · %3 · %4 fps", "info")
                          .arg(facts.info.width)
                          .arg(facts.info.height)
                          .arg(seconds)
                          .arg(facts.info.fps, 0, 'f', 2)};
    const orxa::MovieCoding& coding = facts.coding;
    if (!coding.videoCodec.isEmpty())
        parts << (coding.videoCodec + ' ' + coding.pixelFormat).trimmed();
    // Either a codec name or a sample rate is enough to count as sound.
    if (coding.audioCodec.isEmpty() && facts.sampleRate <= 0) {
        parts << translated("no sound", "no_audio");
    } else {
        // An empty codec name stays in the list as a leading space, which trimmed() takes off: "
        // 48 kHz stereo" becomes "48 kHz stereo".
        QStringList sound{coding.audioCodec};
        if (facts.sampleRate > 0) sound << kiloHertz(facts.sampleRate);
        if (facts.channels > 0) sound << channelsText(facts.channels);
        parts << sound.join(' ').trimmed();
    }
    return parts.join(QStringLiteral(" · "));
}

}  // namespace trackdesk
