#include "media_probe.h"

#include <QFileInfo>

#include "ff/movie.h"
#include "open_failure.h"

namespace trackdesk {
namespace {

const ff::StreamCtx* firstStream(const ff::MovieCtx& movie, const int8_t* index, int count) {
    return count > 0 ? movie.streams_[index[0]] : nullptr;
}

// A stream's length in its own time base when it has one, else the file's.
orxt::RationalTime lengthOf(const ff::MovieCtx& movie, const ff::StreamCtx* stream) {
    if (stream && stream->duration_ > 0 && stream->timeBase_.num > 0 && stream->timeBase_.den > 0)
        return {stream->duration_ * stream->timeBase_.num, orxt::Rate{stream->timeBase_.den, 1}};
    return {movie.duration_, orxt::Rate{1000000, 1}};
}

}  // namespace

orxt::Result<orxt::MediaInfo> probeMedia(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The library caches by the path as given: the same text as the preview
    // used finds what it probed.
    const ff::MovieCtx* movie = ff::getMovieInfo(path.toUtf8().constData(), nullptr);
    if (!movie)
        return orxt::Status::failure(openFailureText(absolute, diagnoseOpenFailure(absolute)));
    const ff::StreamCtx* video = firstStream(*movie, movie->videoIndex_, movie->videoCount_);
    const ff::StreamCtx* audio = firstStream(*movie, movie->audioIndex_, movie->audioCount_);
    orxt::MediaInfo info;
    info.path = absolute;
    if (video && video->width_ > 0 && video->height_ > 0 && video->frameRate_.num > 0 &&
        video->frameRate_.den > 0) {
        info.hasVideo = true;
        info.width = video->width_;
        info.height = video->height_;
        info.frameRate = orxt::Rate{video->frameRate_.num, video->frameRate_.den}.reduced();
    }
    if (audio && audio->sampleRate_ > 0) {
        info.hasAudio = true;
        info.sampleRate = audio->sampleRate_;
    }
    info.duration = lengthOf(*movie, info.hasVideo ? video : audio);
    if (info.duration.value <= 0) info.duration = {movie->duration_, orxt::Rate{1000000, 1}};
    return info;
}

}  // namespace trackdesk
