/*
 * Works out why a movie failed to open and words the answer for the user and for the log.
 * Filesystem checks come first; a file that opens and has content goes to FFmpeg, which judges its
 * first bytes alone and then opens it by path to list its streams. The findings travel in one
 * OpenFailure value, from which the text function makes a translated sentence and the log function
 * an English line.
 */
#include "open_failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "mh/interface.h"
#include "texts.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// How much of the file's start FFmpeg's probing gets to recognise a container.
constexpr int kProbeBytes = 64 * 1024;

// avformat_close_input takes the address of the pointer because it clears it; the deleter's own
// parameter serves for that.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

QString ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

QString describe(const AVInputFormat* format) {
    return QString::fromUtf8(format->long_name && *format->long_name ? format->long_name
                                                                     : format->name);
}

// A container recognised from the content alone (the file name's extension
// would make any file look like what it claims to be).
const AVInputFormat* recogniseContent(int fd) {
    // FFmpeg's probes may read past buf_size, so the padding must be zero; the trailing () clears
    // the whole buffer.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kProbeBytes + AVPROBE_PADDING_SIZE]());
    const ssize_t n = ::read(fd, buffer.get(), kProbeBytes);
    if (n <= 0) return nullptr;
    AVProbeData probe = {};
    probe.filename = "";
    probe.buf = buffer.get();
    probe.buf_size = static_cast<int>(n);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format2(&probe, 1, &score);
    // A score up to the retry limit is a weak guess. Null for it makes a file that cannot be
    // opened NoMedia and not Damaged.
    return score > AVPROBE_SCORE_RETRY ? format : nullptr;
}

OpenFailure failure(OpenFailure::Kind kind, QString cause) {
    OpenFailure f;
    f.kind = kind;
    f.cause = std::move(cause);
    return f;
}

// The file opens and reads: what FFmpeg makes of it.
OpenFailure diagnoseContent(const QString& path, int fd) {
    const AVInputFormat* recognised = recogniseContent(fd);
    const QByteArray utf8 = path.toUtf8();
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, utf8.constData(), nullptr, nullptr);
    if (opened < 0) {
        // A known container that cannot be read is damaged; content nothing
        // recognises is no movie at all.
        OpenFailure f = failure(recognised ? OpenFailure::Damaged : OpenFailure::NoMedia,
                                QStringLiteral("FFmpeg cannot open it: ") + ffmpegError(opened));
        if (recognised) f.container = describe(recognised);
        return f;
    }
    // Owned only from here: when opening fails, FFmpeg has already freed the context.
    FormatPtr format(raw);
    // A failure here does not end the work: the streams known so far are still listed, and the
    // code matters only for the wording of a Damaged cause.
    const int found = avformat_find_stream_info(format.get(), nullptr);
    OpenFailure f;
    f.container = describe(format->iformat);
    bool decodable = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        const AVCodecParameters* p = s->codecpar;
        f.codecs << QString::fromUtf8(avcodec_get_name(p->codec_id));
        // Cover art is stored as a video stream, so an attached picture alone does not count as
        // something to play.
        const bool picture =
            p->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if ((picture || p->codec_type == AVMEDIA_TYPE_AUDIO) && avcodec_find_decoder(p->codec_id))
            decodable = true;
    }
    // Streams coded alike are named once: h264, aac, aac becomes h264, aac, while nb_streams still
    // counts 3.
    f.codecs.removeDuplicates();
    if (!decodable) {
        f.kind = OpenFailure::NoMedia;
        f.cause = QStringLiteral("no decodable audio or video stream among %1 stream(s)")
                      .arg(format->nb_streams);
    } else {
        f.kind = OpenFailure::Damaged;
        f.cause = found < 0 ? QStringLiteral("stream information unreadable: ") + ffmpegError(found)
                            : QStringLiteral("the streams cannot be decoded");
    }
    return f;
}

}  // namespace

OpenFailure diagnoseOpenFailure(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return failure(OpenFailure::Missing, QStringLiteral("no such file"));
    if (info.isDir()) return failure(OpenFailure::NoMedia, QStringLiteral("a folder"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved before a later call can change errno. ENOENT is possible despite the check above,
        // as the file can vanish in between.
        const int error = errno;
        return failure(error == ENOENT ? OpenFailure::Missing : OpenFailure::Unreadable,
                       QString::fromLocal8Bit(std::strerror(error)));
    }
    OpenFailure f = info.size() == 0 ? failure(OpenFailure::NoMedia, QStringLiteral("empty file"))
                                     : diagnoseContent(path, fd);
    ::close(fd);
    return f;
}

QString openFailureText(const QString& path, const OpenFailure& failure) {
    // Container and codecs become one detail, such as "container: X; streams: h264, aac". Either
    // may be absent; when both are, the reasons below use their wording without brackets.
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
        case OpenFailure::NoMedia:
            reason = detail.isEmpty()
                         ? translated("it holds no audio or video that can be decoded",
                                      "reason_no_media")
                         : translated("it holds no audio or video that can be decoded (%1)",
                                      "reason_no_media_detail")
                               .arg(detail);
            break;
        // None is worded like Damaged, so the sentence is not left without a reason.
        case OpenFailure::None:
        case OpenFailure::Damaged:
            reason =
                detail.isEmpty()
                    ? translated("the file is damaged", "reason_damaged")
                    : translated("the file is damaged (%1)", "reason_damaged_detail").arg(detail);
            break;
    }
    // Both values go in with one arg call: chained calls would put the reason in place of a "%2"
    // that occurs in the path itself.
    return translated("Cannot open the movie \"%1\": %2", "err_open").arg(path, reason);
}

void logOpenFailure(const QString& path, const OpenFailure& failure) {
    // Indexed by Kind, so the names must keep the enum's order, and a new kind needs an entry
    // here.
    static const char* const kKinds[] = {"unknown", "missing", "unreadable", "no media", "damaged"};
    QString detail = failure.cause;
    if (!failure.container.isEmpty()) detail += QStringLiteral("; container ") + failure.container;
    if (!failure.codecs.isEmpty()) detail += QStringLiteral("; codecs ") + failure.codecs.join(',');
    MH_LOG(2, "cannot open %s: %s (%s)", path.toUtf8().constData(), kKinds[failure.kind],
           detail.toUtf8().constData());
}

}  // namespace trackdesk
