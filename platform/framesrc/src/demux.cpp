#include "demux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/display.h>
}

namespace ff {

namespace {

// The longest an open and its search for stream information may take: a file
// that keeps FFmpeg reading longer is no movie anybody waits for.
constexpr auto kOpenDeadline = std::chrono::seconds(20);
// How much of the file's start the recognition of a container gets.
constexpr int kRecogniseBytes = 64 * 1024;

struct Interrupt {
    std::atomic<bool>* abort = nullptr;
    std::chrono::steady_clock::time_point deadline;
};

// The open under way on this thread. FFmpeg copies the interrupt callback into
// the file's I/O context, which outlives the open and reads on other threads:
// the callback looks here rather than at memory that ends with the open.
thread_local Interrupt const* t_opening = nullptr;

struct Opening {
    explicit Opening(Interrupt const* in) { t_opening = in; }
    ~Opening() { t_opening = nullptr; }
};

int interruptCallback(void*) {
    Interrupt const* in = t_opening;
    if (!in) return 0;
    if (in->abort && in->abort->load(std::memory_order_relaxed)) return 1;
    return std::chrono::steady_clock::now() > in->deadline ? 1 : 0;
}

bool timedOut(Interrupt const& in) { return std::chrono::steady_clock::now() > in.deadline; }
char const kTooLong[] = "FFmpeg read it for 20 s without finding a movie";

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

std::nullptr_t fail(OpenCheck* why, OpenProblem problem, std::string cause) {
    if (why) {
        why->problem = problem;
        why->cause = std::move(cause);
    }
    return nullptr;
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string containerName(AVInputFormat const* format) {
    return format->long_name && *format->long_name ? format->long_name : format->name;
}

// Opens without waiting: open(2) of a pipe nobody writes to would never return.
int openFile(char const* path, OpenCheck* why) {
    int const fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) return fd;
    int const error = errno;
    std::string const cause = std::strerror(error);
    struct stat st;
    if (error == ENOENT || error == ENOTDIR) {
        fail(why, OpenProblem_Missing, "no such file");
    } else if (error == EACCES || error == EPERM) {
        // The file is there and refuses; or a folder on the way cannot be searched.
        bool const reached = ::stat(path, &st) == 0;
        fail(why, reached ? OpenProblem_Unreadable : OpenProblem_Unreachable,
             reached ? cause : "a folder on the way cannot be searched: " + cause);
    } else if (error == ENXIO) {
        fail(why, OpenProblem_NotRegular, "a socket: " + cause);
    } else {
        fail(why, OpenProblem_Unreadable, cause);
    }
    return -1;
}

// What the open file is, when it is not something to read as a movie.
bool refuseKind(struct stat const& st, OpenCheck* why) {
    if (S_ISDIR(st.st_mode)) return fail(why, OpenProblem_Folder, "a folder"), true;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return fail(why, OpenProblem_Device, "a device, not a movie"), true;
    if (S_ISFIFO(st.st_mode))
        return fail(why, OpenProblem_NotRegular, "not a regular file: a pipe"), true;
    if (!S_ISREG(st.st_mode)) return fail(why, OpenProblem_NotRegular, "not a regular file"), true;
    if (st.st_size == 0) return fail(why, OpenProblem_Empty, "empty file"), true;
    return false;
}

// A container recognised from the content alone (the name's extension would
// make any file look like what it claims to be).
AVInputFormat const* recogniseContent(int fd) {
    std::vector<uint8_t> buffer(kRecogniseBytes + AVPROBE_PADDING_SIZE);
    ssize_t const n = ::pread(fd, buffer.data(), kRecogniseBytes, 0);
    if (n <= 0) return nullptr;
    AVProbeData probe = {};
    probe.filename = "";
    probe.buf = buffer.data();
    probe.buf_size = int(n);
    int score = 0;
    AVInputFormat const* format = av_probe_input_format2(&probe, 1, &score);
    return score > AVPROBE_SCORE_RETRY ? format : nullptr;
}

// The name FFmpeg opens: the file already open and checked, through the
// process's own descriptor link, so that a path swapped for a pipe in between
// cannot make FFmpeg's own open(2) wait.
std::string urlOf(char const* path, int fd) {
    std::string const link = "/proc/self/fd/" + std::to_string(fd);
    if (::access(link.c_str(), F_OK) == 0) return "file:" + link;
    return std::string("file:") + path;
}

bool decodable(AVStream const* st) { return avcodec_find_decoder(st->codecpar->codec_id); }

// What the streams are, for the caller's account of the file.
void describeStreams(AVFormatContext const* fmt, OpenCheck* why) {
    why->container = containerName(fmt->iformat);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream const* st = fmt->streams[i];
        std::string const codec = avcodec_get_name(st->codecpar->codec_id);
        if (std::find(why->codecs.begin(), why->codecs.end(), codec) == why->codecs.end())
            why->codecs.push_back(codec);
        if (decodable(st)) continue;
        if (isMovieVideo(st) && why->undecodableVideo.empty())
            why->undecodableVideo = codingOf(st);
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && why->undecodableAudio.empty())
            why->undecodableAudio = codingOf(st);
    }
}

}  // namespace

StreamCoding codingOf(AVStream const* st) {
    StreamCoding c;
    c.codec = avcodec_get_name(st->codecpar->codec_id);
    uint32_t const tag = st->codecpar->codec_tag;
    if (tag == 0) return c;
    char text[5] = {char(tag & 0xff), char((tag >> 8) & 0xff), char((tag >> 16) & 0xff),
                    char(tag >> 24), 0};
    bool const printable = std::all_of(text, text + 4, [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == ' ' || ch == '_';
    });
    if (printable) {
        c.tag = text;
    } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", tag);
        c.tag = hex;
    }
    return c;
}

FormatPtr openInput(char const* path, std::atomic<bool>* abort, OpenCheck* why, uint32_t quiet) {
    if (!path || !*path) return fail(why, OpenProblem_Missing, "no file name");
    if (abort && abort->load()) return fail(why, OpenProblem_None, "abandoned");
    FileCloser file{openFile(path, why)};
    if (file.fd < 0) return nullptr;
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return fail(why, OpenProblem_Unreadable, std::strerror(errno));
    if (refuseKind(st, why)) return nullptr;

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return fail(why, OpenProblem_Damaged, "out of memory");
    Interrupt const interrupt{abort, std::chrono::steady_clock::now() + kOpenDeadline};
    Opening const opening(&interrupt);
    raw->interrupt_callback.callback = interruptCallback;
    AVDictionary* opts = nullptr;
    // The path names a local file, whatever it looks like ("concat:", "http:", "pipe:").
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int const rc = avformat_open_input(&raw, urlOf(path, file.fd).c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {  // avformat_open_input frees raw on failure
        if (timedOut(interrupt)) return fail(why, OpenProblem_NoMedia, kTooLong);
        // A known container that cannot be read is damaged; content nothing
        // recognises is no movie at all.
        AVInputFormat const* known = recogniseContent(file.fd);
        fail(why, known ? OpenProblem_Damaged : OpenProblem_NoMedia,
             "FFmpeg cannot open it: " + errorText(rc));
        if (why && known) why->container = containerName(known);
        return nullptr;
    }
    FormatPtr fmt(raw);
    for (unsigned i = 0; i < fmt->nb_streams && i < 32; ++i) {
        if (!(quiet & (1u << i))) continue;
        fmt->streams[i]->discard = AVDISCARD_ALL;
        fmt->streams[i]->codecpar->codec_type = AVMEDIA_TYPE_DATA;
    }
    int const found = avformat_find_stream_info(fmt.get(), nullptr);
    if (abort && abort->load()) return fail(why, OpenProblem_None, "abandoned");
    if (why) describeStreams(fmt.get(), why);
    if (found < 0 && timedOut(interrupt)) return fail(why, OpenProblem_NoMedia, kTooLong);
    if (found < 0)
        return fail(why, OpenProblem_Damaged, "stream information unreadable: " + errorText(found));
    return fmt;  // the deadline and the caller's flag end with this call (Opening)
}

int64_t movieStart(AVFormatContext const* fmt) {
    return fmt && fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
}

int streamRotation(AVStream const* st) {
    size_t size = 0;
    auto const* matrix = reinterpret_cast<int32_t const*>(
        av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    double theta = -av_display_rotation_get(matrix);
    if (std::isnan(theta)) return 0;
    theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
    int quarter = int(std::lround(theta / 90.0)) % 4;
    return quarter * 90;
}

bool hasDecoder(AVStream const* st) { return decodable(st); }

bool isMovieVideo(AVStream const* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace ff

namespace ff {

bool hasDemuxer(char const* name) { return name && *name && av_find_input_format(name); }

}  // namespace ff
