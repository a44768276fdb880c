// SubRip and WebVTT read line by line, forgiving what real files get wrong:
// numbering that skips or repeats, a missing blank line before the next cue
// (its number is then taken back from the text before), Windows or old Mac
// line ends, a BOM, stray text between cues, a time of the other format's
// punctuation. What cannot be read is noted with its line and skipped.
#include <QObject>
#include <QStringList>

#include "orxt/subtitle_file.h"
#include "subtitle_time.h"

namespace orxt {

namespace {

bool isIndex(const QString& line) {
    if (line.isEmpty() || line.size() > 9) return false;
    for (QChar c : line)
        if (!c.isDigit()) return false;
    return true;
}

QString vttUnescaped(QString text) {
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&nbsp;"), QString(QChar(0xa0)));
    text.replace(QLatin1String("&lrm;"), QString(QChar(0x200e)));
    text.replace(QLatin1String("&rlm;"), QString(QChar(0x200f)));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

class Reader {
public:
    Reader(const QStringList& lines, SubtitleReadResult& out) : lines_(lines), out_(out) {}

    void run() {
        size_t i = 0;
        // The WEBVTT header block, when the file has one (a file told to be
        // WebVTT by its name may lack it).
        if (out_.format == SubtitleFormat::WebVtt && !lines_.isEmpty() &&
            lines_.first().startsWith(QLatin1String("WEBVTT")))
            i = skipBlock(0);
        while (i < size()) {
            const QString line = lines_[i].trimmed();
            if (line.isEmpty()) {
                ++i;
            } else if (out_.format == SubtitleFormat::WebVtt && startsVttBlock(line)) {
                i = skipBlock(i);
            } else if (isTimingLine(line)) {
                i = readCue(i);
            } else if (i + 1 < size() && isTimingLine(lines_[i + 1].trimmed())) {
                ++i;  // a cue's number (SubRip) or identifier (WebVTT)
            } else {
                note(i, QObject::tr("Text outside any cue."));
                ++i;
            }
        }
    }

private:
    size_t size() const { return static_cast<size_t>(lines_.size()); }

    static bool isTimingLine(const QString& line) { return line.contains(QLatin1String("-->")); }

    static bool startsVttBlock(const QString& line) {
        return line == QLatin1String("NOTE") || line.startsWith(QLatin1String("NOTE ")) ||
               line.startsWith(QLatin1String("NOTE\t")) || line == QLatin1String("STYLE") ||
               line == QLatin1String("REGION");
    }

    size_t skipBlock(size_t i) {
        while (i < size() && !lines_[i].trimmed().isEmpty()) ++i;
        return i;
    }

    void note(size_t index, QString why) {
        out_.unreadLines.push_back({static_cast<int>(index) + 1, std::move(why)});
    }

    // The cue whose timing is lines_[i]; returns the line after it.
    size_t readCue(size_t i) {
        const size_t timingLine = i;
        QString why;
        const auto times = parseTimingLine(lines_[i].trimmed(), &why);
        ++i;
        QStringList text;
        while (i < size()) {
            const QString line = lines_[i];
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty()) break;
            // No blank line before the next cue: its number is the last
            // line taken as text.
            if (isTimingLine(trimmed)) {
                if (!text.isEmpty() && isIndex(text.last())) text.removeLast();
                break;
            }
            text << line.trimmed();
            ++i;
        }
        if (!times) {
            note(timingLine, why);
            return i;
        }
        SubtitleCue cue{times->first, times->second, text.join(QLatin1Char('\n'))};
        if (out_.format == SubtitleFormat::WebVtt) cue.text = vttUnescaped(cue.text);
        addCue(timingLine, std::move(cue));
        return i;
    }

    void addCue(size_t line, SubtitleCue cue) {
        const int number = static_cast<int>(line) + 1;
        if (!out_.cues.empty() && cue.startMs < latestEnd_)
            out_.warnings.push_back(
                {number, QObject::tr("The cue starts before the one before it ends.")});
        if (mediaDurationMs_ && cue.startMs >= *mediaDurationMs_)
            out_.warnings.push_back(
                {number, QObject::tr("The cue starts after the end of the media.")});
        latestEnd_ = std::max(latestEnd_, cue.endMs);
        out_.cues.push_back(std::move(cue));
    }

    const QStringList& lines_;
    SubtitleReadResult& out_;
    int64_t latestEnd_ = 0;

public:
    std::optional<int64_t> mediaDurationMs_;
};

}  // namespace

SubtitleReadResult readSubtitles(const QByteArray& bytes, const SubtitleReadOptions& options) {
    SubtitleReadResult out;
    DecodedText decoded = decodeSubtitleText(bytes, options.encoding);
    out.encoding = decoded.encoding;
    out.encodingUnsure = decoded.unsure;
    out.encodingCandidates = decoded.candidates;

    QString text = decoded.text;
    if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));

    out.format = options.format;
    if (out.format == SubtitleFormat::Auto) {
        const bool vtt = !lines.isEmpty() && lines.first().startsWith(QLatin1String("WEBVTT"));
        out.format = vtt ? SubtitleFormat::WebVtt : SubtitleFormat::SubRip;
    }
    Reader reader(lines, out);
    reader.mediaDurationMs_ = options.mediaDurationMs;
    reader.run();
    return out;
}

}  // namespace orxt
