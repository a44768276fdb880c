/*
 * Turns a fixed table of file extensions into the filter string of a file dialog.
 * demuxableExtensions() keeps the table rows whose demuxer the decoder library reports and sorts
 * them into video and audio. openDialogFilter() takes such a result and builds the named entries,
 * adding the project and catch-all ones itself. The two share no state, so a filter can be built
 * from any MediaExtensions value.
 */
#include "open_filter.h"

#include <QCoreApplication>

#include "ff/open_check.h"

namespace panelhub {
namespace {

enum class Group { Video, Audio };

// Several rows may share a demuxer, and the group belongs to the extension, not to the demuxer:
// mov serves mp4 as video and m4a as audio.
struct KnownExtension {
    const char* extension;
    const char* demuxer;  // FFmpeg's short name of the demuxer that reads it
    Group group;
};

// Containers people keep movies and sound in. Many demuxers declare no
// extension (or only a few of theirs), so the extensions come from here and
// the decoder library answers which demuxers its FFmpeg has.
constexpr KnownExtension kKnown[] = {
    {"mp4", "mov", Group::Video},      {"m4v", "mov", Group::Video},
    {"mov", "mov", Group::Video},      {"3gp", "mov", Group::Video},
    {"3g2", "mov", Group::Video},      {"f4v", "mov", Group::Video},
    {"mkv", "matroska", Group::Video}, {"webm", "matroska", Group::Video},
    {"avi", "avi", Group::Video},      {"flv", "flv", Group::Video},
    {"ts", "mpegts", Group::Video},    {"m2ts", "mpegts", Group::Video},
    {"mts", "mpegts", Group::Video},   {"m2t", "mpegts", Group::Video},
    {"mpg", "mpeg", Group::Video},     {"mpeg", "mpeg", Group::Video},
    {"vob", "mpeg", Group::Video},     {"wmv", "asf", Group::Video},
    {"asf", "asf", Group::Video},      {"ogv", "ogg", Group::Video},
    {"mxf", "mxf", Group::Video},      {"rm", "rm", Group::Video},
    {"rmvb", "rm", Group::Video},      {"dv", "dv", Group::Video},
    {"nut", "nut", Group::Video},      {"y4m", "yuv4mpegpipe", Group::Video},
    {"ivf", "ivf", Group::Video},      {"h264", "h264", Group::Video},
    {"264", "h264", Group::Video},     {"hevc", "hevc", Group::Video},
    {"265", "hevc", Group::Video},     {"mp3", "mp3", Group::Audio},
    {"mp2", "mp3", Group::Audio},      {"m4a", "mov", Group::Audio},
    {"m4b", "mov", Group::Audio},      {"aac", "aac", Group::Audio},
    {"wav", "wav", Group::Audio},      {"w64", "w64", Group::Audio},
    {"ogg", "ogg", Group::Audio},      {"oga", "ogg", Group::Audio},
    {"opus", "ogg", Group::Audio},     {"flac", "flac", Group::Audio},
    {"wma", "asf", Group::Audio},      {"aif", "aiff", Group::Audio},
    {"aiff", "aiff", Group::Audio},    {"ac3", "ac3", Group::Audio},
    {"eac3", "eac3", Group::Audio},    {"amr", "amr", Group::Audio},
    {"ape", "ape", Group::Audio},      {"wv", "wv", Group::Audio},
    {"dts", "dts", Group::Audio},      {"caf", "caf", Group::Audio},
    {"mka", "matroska", Group::Audio}, {"au", "au", Group::Audio},
    {"voc", "voc", Group::Audio},      {"tta", "tta", Group::Audio},
    {"gsm", "gsm", Group::Audio},
};

// The id is passed as Qt's disambiguation and is not displayed. When no translation is found, Qt
// returns the source text, %1 included.
QString translated(const char* source, const char* id) {
    return QCoreApplication::translate("Panelhub56", source, id);
}

// Joins with blanks, as Qt expects inside a filter's parentheses: mp4 and mkv give "*.mp4 *.mkv",
// and an empty list gives an empty string.
QString patterns(const QStringList& extensions) {
    QStringList out;
    for (const QString& e : extensions) out << QStringLiteral("*.") + e;
    return out.join(' ');
}

}  // namespace

MediaExtensions demuxableExtensions() {
    MediaExtensions out;
    for (const KnownExtension& k : kKnown) {
        // One absent demuxer drops all its rows: without ogg, ogv leaves the video list and ogg,
        // oga and opus leave the audio list.
        if (!ff::hasDemuxer(k.demuxer)) continue;
        (k.group == Group::Video ? out.video : out.audio) << QString::fromLatin1(k.extension);
    }
    return out;
}

QString openDialogFilter(const MediaExtensions& extensions) {
    QStringList filters;
    const QStringList projects{QStringLiteral("otio")};
    filters << translated("Video, audio and projects (%1)", "open_media")
                   .arg(patterns(extensions.video + extensions.audio + projects));
    // An empty group gets no entry, since its parentheses would hold no pattern. The combined
    // entry above needs no such check because it holds at least *.otio.
    if (!extensions.video.isEmpty())
        filters << translated("Video (%1)", "open_video").arg(patterns(extensions.video));
    if (!extensions.audio.isEmpty())
        filters << translated("Audio (%1)", "open_audio").arg(patterns(extensions.audio));
    filters << translated("Projects (%1)", "open_projects").arg(patterns(projects));
    filters << translated("All files (*)", "open_all");
    return filters.join(QStringLiteral(";;"));
}

}  // namespace panelhub
