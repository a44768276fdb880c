/*
 * Builds the one-line description of a movie from its facts, joining the parts with dots. Sound
 * without a picture takes a short form of its own; otherwise size, length and rate come first,
 * then the video coding if known, then the sound.
 */
#include "info_line.h"

#include <QStringList>

#include "texts.h"

namespace trackdesk {
namespace {

QString channelsText(int channels) {
    if (channels == 1) return translated("mono", "channels_mono");
    if (channels == 2) return translated("stereo", "channels_stereo");
    return translated("%1 channels", "channels_many").arg(channels);
}

// "48 kHz", "44.1 kHz".
QString kiloHertz(int hz) { return QString::number(hz / 1000.0, 'g', 6) + QStringLiteral(" kHz"); }

}  // namespace

QString infoLine(const MovieFacts& facts) {
    const QString seconds = QString::number(facts.info.durationMs / 1000.0, 'f', 2);
    if (facts.audioOnly())
        return translated("audio only · %1 kHz · %2 · %3 s", "info_audio")
            .arg(QString::number(facts.sampleRate / 1000.0, 'g', 6), channelsText(facts.channels),
                 seconds);
    QStringList parts{translated("%1 × %2 · %3 s · %4 fps", "info")
                          .arg(facts.info.width)
                          .arg(facts.info.height)
                          .arg(seconds)
                          .arg(facts.info.fps, 0, 'f', 2)};
    const orxa::MovieCoding& coding = facts.coding;
    // trimmed() drops the blank left when the pixel format is unknown.
    if (!coding.videoCodec.isEmpty())
        parts << (coding.videoCodec + ' ' + coding.pixelFormat).trimmed();
    // A sample rate counts as sound even when the codec has no name.
    if (coding.audioCodec.isEmpty() && facts.sampleRate <= 0) {
        parts << translated("no sound", "no_audio");
    } else {
        // An empty codec name leaves a leading blank that trimmed() removes: 48000 Hz and 2
        // channels then read "48 kHz stereo".
        QStringList sound{coding.audioCodec};
        if (facts.sampleRate > 0) sound << kiloHertz(facts.sampleRate);
        if (facts.channels > 0) sound << channelsText(facts.channels);
        parts << sound.join(' ').trimmed();
    }
    return parts.join(QStringLiteral(" · "));
}

}  // namespace trackdesk
