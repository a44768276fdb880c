/*
 * Reads a subtitle file, settles its encoding and lays the cues on new tracks in a single edit of
 * the session. The file is read first as detected; only a guess leads to a question, and only a
 * different answer to a second read. Giving up or failing to read returns before the project is
 * touched. The result gathers the outcome on the way, and its summary is worded from those fields.
 */
#include "subtitle_import.h"

#include <QFile>
#include <QFileInfo>

#include "orxt/rational.h"
#include "orxt/subtitle_track.h"
#include "project_session.h"

namespace trackdesk {

namespace {

QStringList notesOf(const std::vector<orxt::SubtitleNote>& notes) {
    QStringList lines;
    for (const orxt::SubtitleNote& n : notes)
        lines << QObject::tr("line %1: %2").arg(n.line).arg(n.why);
    return lines;
}

QString firstLines(const QString& text, int count) {
    return text.section(QLatin1Char('\n'), 0, count - 1).trimmed();
}

// Decodes the same first 4096 bytes once per candidate. The cut may fall inside a character, which
// touches only the preview, since the import reads the file itself.
std::vector<EncodingChoice> choicesFor(const QString& path,
                                       const std::vector<orxt::TextEncoding>& candidates) {
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) head = file.read(4096);
    std::vector<EncodingChoice> choices;
    for (orxt::TextEncoding e : candidates) {
        const orxt::DecodedText text = orxt::decodeSubtitleText(head, e);
        choices.push_back({e, encodingName(e), firstLines(text.text, 8)});
    }
    return choices;
}

}  // namespace

QString encodingName(orxt::TextEncoding encoding) {
    switch (encoding) {
        case orxt::TextEncoding::Utf8:
            return QStringLiteral("UTF-8");
        case orxt::TextEncoding::Utf16LE:
            return QStringLiteral("UTF-16 LE");
        case orxt::TextEncoding::Utf16BE:
            return QStringLiteral("UTF-16 BE");
        case orxt::TextEncoding::Gb18030:
            return QObject::tr("GB18030 / GBK (Simplified Chinese)");
    }
    return {};
}

// Cancelled is tested first because a cancelled import still has a success status. For 12 cues on
// 1 track with 2 unread lines the untranslated text is "12 cue(s) imported onto 1 subtitle
// track(s); 2 line(s) could not be read."
QString SubtitleImport::summary() const {
    if (cancelled) return QObject::tr("Subtitle import cancelled.");
    if (!status) return status.message();
    QString text = QObject::tr("%n cue(s) imported", nullptr, cues);
    text += QObject::tr(" onto %n subtitle track(s)", nullptr, int(tracks.size()));
    if (!unreadLines.isEmpty())
        text += QObject::tr("; %n line(s) could not be read", nullptr, unreadLines.size());
    return text + QLatin1Char('.');
}

SubtitleImport importSubtitles(ProjectSession& session, const QString& path,
                               const EncodingQuestion& ask) {
    SubtitleImport result;
    const orxt::Project& project = session.project();
    orxt::SubtitleReadOptions options;
    // A project without frames has no length to pass on, so the option keeps its default.
    if (project.durationFrames() > 0)
        options.mediaDurationMs =
            orxt::toMilliseconds(project.durationFrames(), project.format.frameRate);
    orxt::Result<orxt::SubtitleReadResult> read = orxt::loadSubtitles(path, options);
    if (read && read->encodingUnsure && ask) {
        const std::optional<orxt::TextEncoding> chosen =
            ask(path, choicesFor(path, read->encodingCandidates));
        if (!chosen) {
            result.cancelled = true;
            return result;
        }
        // An answer equal to the detected encoding keeps the first read.
        if (*chosen != read->encoding) {
            options.encoding = *chosen;
            read = orxt::loadSubtitles(path, options);
        }
    }
    if (!read) {
        result.status = orxt::Status::failure(read.message());
        return result;
    }
    result.encoding = read->encoding;
    result.unreadLines = notesOf(read->unreadLines);
    result.warnings = notesOf(read->warnings);
    // Only the last suffix goes: "talk.en.srt" names the tracks from "talk.en".
    const QString name = QFileInfo(path).completeBaseName();
    result.status = session.edit([&](orxt::Editor& editor) {
        return editor.addSubtitles(
            read->cues, name, orxt::defaultSubtitleStyleFor(project.format.height), &result.tracks);
    });
    // Counted on the project's tracks after the edit, so the number is what was really laid down,
    // not what the file held.
    if (result.status) {
        for (size_t t : result.tracks)
            result.cues += int(orxt::subtitleCues(session.project().track(t)).size());
    }
    return result;
}

}  // namespace trackdesk
