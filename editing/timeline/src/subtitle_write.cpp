// Cues as SubRip, the format every player and tool reads.
#include <QStringList>

#include "orxt/subtitle_file.h"

namespace orxt {

QByteArray writeSrt(const std::vector<SubtitleCue>& cues, LineEnd lineEnd) {
    const QString eol = lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    int number = 0;
    for (const SubtitleCue& cue : cues) {
        out += QString::number(++number) + eol;
        out += srtTimestamp(cue.startMs) + QStringLiteral(" --> ") + srtTimestamp(cue.endMs) + eol;
        QString text = cue.text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A blank line would end the cue early; edge spaces are not read back.
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) out += line.trimmed() + eol;
        out += eol;
    }
    return out.toUtf8();
}

}  // namespace orxt
