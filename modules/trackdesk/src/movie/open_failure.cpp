/*
 * Turns the decoder library's verdict on a file into an OpenFailure, and that into sentences for
 * the user and lines for the log. diagnoseOpenFailure gathers the facts once; the text and log
 * functions only read the struct and never touch the file. Texts for the user go through
 * translated() and leave out the cause, while the log stays in English and includes it. Streams
 * without a decoder are recorded apart from the kind, so a movie that plays with only its picture
 * or sound can be described too.
 */
#include "open_failure.h"

#include "ff/open_check.h"
#include "mh/interface.h"
#include "texts.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// The switch has no default label, so a compiler that checks enum switches can point out a problem
// added to the library but not mapped here.
OpenFailure::Kind kindOf(ff::OpenProblem problem) {
    switch (problem) {
        case ff::OpenProblem_None:
            return OpenFailure::None;
        case ff::OpenProblem_Missing:
            return OpenFailure::Missing;
        case ff::OpenProblem_Unreachable:
            return OpenFailure::Unreachable;
        case ff::OpenProblem_Unreadable:
            return OpenFailure::Unreadable;
        case ff::OpenProblem_Folder:
            return OpenFailure::Folder;
        case ff::OpenProblem_Empty:
            return OpenFailure::Empty;
        case ff::OpenProblem_NotRegular:
            return OpenFailure::NotRegular;
        case ff::OpenProblem_Device:
            return OpenFailure::Device;
        case ff::OpenProblem_NoMedia:
            return OpenFailure::NoMedia;
        case ff::OpenProblem_Undecodable:
            return OpenFailure::Undecodable;
        case ff::OpenProblem_Damaged:
            return OpenFailure::Damaged;
    }
    // Reached only by a value outside the cases above; it counts as damage, so the caller still
    // gets a reason to show.
    return OpenFailure::Damaged;
}

// The braces fill StreamCoding by position, codec first and tag second.
StreamCoding codingOf(const ff::StreamCoding& c) {
    return {QString::fromStdString(c.codec), QString::fromStdString(c.tag)};
}

// "codec tag QQZZ" for a codec nobody knows, else "codec prores".
QString codingText(const StreamCoding& c) {
    // Both conditions matter: a codec of "none" without a tag still gives "codec none", since
    // there is nothing better to name.
    return c.codec == QLatin1String("none") && !c.tag.isEmpty()
               ? translated("codec tag %1", "coding_tag").arg(c.tag)
               : translated("codec %1", "coding_codec").arg(c.codec);
}

// Unlike codingText, this is untranslated and keeps both parts: codec "none" with tag "QQZZ" gives
// "none, tag QQZZ".
QString codingForLog(const StreamCoding& c) {
    return c.tag.isEmpty() ? c.codec : QStringLiteral("%1, tag %2").arg(c.codec, c.tag);
}

// Expects at least one of the two streams to be filled in: the last return takes the sound for
// granted once the video is ruled out.
QString undecodableReason(const OpenFailure& f) {
    if (!f.undecodableVideo.isEmpty() && !f.undecodableAudio.isEmpty())
        return translated("it holds video and sound in formats that cannot be decoded: %1, %2",
                          "reason_undecodable_both")
            .arg(codingText(f.undecodableVideo), codingText(f.undecodableAudio));
    if (!f.undecodableVideo.isEmpty())
        return translated("it holds video in a format that cannot be decoded: %1",
                          "reason_undecodable_video")
            .arg(codingText(f.undecodableVideo));
    return translated("it holds sound in a format that cannot be decoded: %1",
                      "reason_undecodable_audio")
        .arg(codingText(f.undecodableAudio));
}

// Takes two whole sentences instead of adding brackets to one, so that each can be translated by
// itself. The detailed one must contain %1.
QString withDetail(const QString& plain, const QString& detailed, const QString& detail) {
    return detail.isEmpty() ? plain : detailed.arg(detail);
}

}  // namespace

OpenFailure diagnoseOpenFailure(const QString& path) {
    // The temporary UTF-8 buffer lives until the end of this statement, long enough for the call.
    const ff::OpenCheck check = ff::checkOpen(path.toUtf8().constData(), nullptr);
    OpenFailure f;
    f.kind = kindOf(check.problem);
    f.container = QString::fromStdString(check.container);
    for (const std::string& codec : check.codecs) f.codecs << QString::fromStdString(codec);
    // Copied whatever the kind is, because undecodableStreamsText and logUndecodableStreams read
    // these two without looking at it.
    f.undecodableVideo = codingOf(check.undecodableVideo);
    f.undecodableAudio = codingOf(check.undecodableAudio);
    f.cause = QString::fromStdString(check.cause);
    if (f.kind == OpenFailure::None) {
        // The probe let it through, yet opening failed.
        f.kind = OpenFailure::Damaged;
        // A cause reported by the check takes precedence. This text reaches the log only, hence no
        // translation.
        if (f.cause.isEmpty()) f.cause = QStringLiteral("the streams cannot be decoded");
    }
    return f;
}

QString openFailureText(const QString& path, const OpenFailure& failure) {
    // With container "mov" and codecs "prores" and "aac" the detail becomes "container: mov;
    // streams: prores, aac". It stays empty when neither is known, and withDetail then picks the
    // plain sentence. Only the NoMedia and Damaged reasons use it.
    QStringList details;
    if (!failure.container.isEmpty())
        details << translated("container: %1", "detail_container").arg(failure.container);
    if (!failure.codecs.isEmpty())
        details << translated("streams: %1", "detail_codecs")
                       .arg(failure.codecs.join(QStringLiteral(", ")));
    const QString detail = details.join(QStringLiteral("; "));

    QString reason;
    switch (failure.kind) {
        case OpenFailure::Missing:
            reason = translated("the file does not exist", "reason_missing");
            break;
        case OpenFailure::Unreadable:
            reason = translated("you have no permission to read the file", "reason_unreadable");
            break;
        case OpenFailure::Unreachable:
            reason = translated("you have no permission to open a folder on the way to it",
                                "reason_unreachable");
            break;
        case OpenFailure::Folder:
            reason = translated("it is a folder, not a file", "reason_folder");
            break;
        case OpenFailure::Empty:
            reason = translated("it is an empty file", "reason_empty");
            break;
        case OpenFailure::NotRegular:
            reason = translated("it is not a regular file", "reason_not_regular");
            break;
        case OpenFailure::Device:
            reason = translated("it is a device, not a movie", "reason_device");
            break;
        case OpenFailure::Undecodable:
            // Names the streams at fault itself, so the general detail is not added.
            reason = undecodableReason(failure);
            break;
        case OpenFailure::NoMedia:
            reason = withDetail(
                translated("it holds no audio or video that can be decoded", "reason_no_media"),
                translated("it holds no audio or video that can be decoded (%1)",
                           "reason_no_media_detail"),
                detail);
            break;
        // None shares the text for damage, so the message has a reason even for a failure without
        // a kind.
        case OpenFailure::None:
        case OpenFailure::Damaged:
            reason =
                withDetail(translated("the file is damaged", "reason_damaged"),
                           translated("the file is damaged (%1)", "reason_damaged_detail"), detail);
            break;
    }
    // Both values go in with one arg() call: a "%2" inside a file name is then left alone, where
    // chained calls would replace it with the reason.
    return translated("Cannot open the movie \"%1\": %2", "err_open").arg(path, reason);
}

// Gives one note at most, the video's first: with both streams undecodable the sound is not
// mentioned. The result is a null string when there is nothing to report.
QString undecodableStreamsText(const QString& path, const OpenFailure& found) {
    if (!found.undecodableVideo.isEmpty())
        return translated(
                   "Playing the sound only: \"%1\" holds video in a format that cannot be "
                   "decoded: %2",
                   "note_video_undecodable")
            .arg(path, codingText(found.undecodableVideo));
    if (!found.undecodableAudio.isEmpty())
        return translated("No sound: \"%1\" holds sound in a format that cannot be decoded: %2",
                          "note_audio_undecodable")
            .arg(path, codingText(found.undecodableAudio));
    return QString();
}

void logOpenFailure(const QString& path, const OpenFailure& failure) {
    // Indexed by failure.kind below, so the order must match the numeric values of
    // OpenFailure::Kind, and a new kind needs its entry here.
    static const char* const kKinds[] = {"unknown",     "missing",     "unreadable", "no media",
                                         "damaged",     "unreachable", "not a file", "empty",
                                         "not regular", "device",      "undecodable"};
    // Parts are appended to the cause as far as they are known, for example "<cause>; container
    // mov; codecs prores,aac".
    QString detail = failure.cause;
    if (!failure.container.isEmpty()) detail += QStringLiteral("; container ") + failure.container;
    if (!failure.codecs.isEmpty()) detail += QStringLiteral("; codecs ") + failure.codecs.join(',');
    if (!failure.undecodableVideo.isEmpty())
        detail += QStringLiteral("; no decoder for the video (%1)")
                      .arg(codingForLog(failure.undecodableVideo));
    if (!failure.undecodableAudio.isEmpty())
        detail += QStringLiteral("; no decoder for the sound (%1)")
                      .arg(codingForLog(failure.undecodableAudio));
    MH_LOG(2, "cannot open %s: %s (%s)", path.toUtf8().constData(), kKinds[failure.kind],
           detail.toUtf8().constData());
}

// The two checks are independent, so both lines are written when neither stream has a decoder,
// unlike the single note of undecodableStreamsText.
void logUndecodableStreams(const QString& path, const OpenFailure& found) {
    if (!found.undecodableVideo.isEmpty())
        MH_LOG(2, "%s: no decoder for the video (%s); playing the sound only",
               path.toUtf8().constData(),
               codingForLog(found.undecodableVideo).toUtf8().constData());
    if (!found.undecodableAudio.isEmpty())
        MH_LOG(2, "%s: no decoder for the sound (%s)", path.toUtf8().constData(),
               codingForLog(found.undecodableAudio).toUtf8().constData());
}

}  // namespace trackdesk
