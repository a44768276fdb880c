#pragma once
// Movie information, single frames as images and the global decoder switches,
// usable without a movie item and from any thread.

#include <QImage>
#include <QString>

#include "reelview/export.h"

namespace orxa {

struct MovieInfo {
    int width = 0;
    int height = 0;
    int durationMs = 0;
    double fps = 0.0;
};

// The coding of a movie's first video and audio streams, for showing to a
// person: FFmpeg's short names ("h264", "yuv420p", "aac"), empty or 0 where a
// stream or the property is missing.
struct MovieCoding {
    QString videoCodec;
    QString pixelFormat;
    QString audioCodec;
    int sampleRate = 0;
    int channels = 0;
};

// All zero for an unreadable path or a movie without the property.
RV_EXPORT MovieInfo getMovieInfo(const QString& path);
RV_EXPORT MovieCoding getMovieCoding(const QString& path);
// The frame near a position (in the decoder library's unit); timeMs receives
// its time, -1 without a frame. maxWidth and maxHeight go to the decoder
// unchanged: the picture is scaled down to fit within them (0: no limit).
RV_EXPORT QImage getMovieImage(const QString& path, int& timeMs, double position, int maxWidth,
                               int maxHeight);
// The frame at a time in milliseconds; a null image without one.
RV_EXPORT QImage getMovieImage(const QString& path, int timeMs, int maxWidth, int maxHeight);
// When the first picture starts, in ms after the movie's start (exact, not
// rounded to a millisecond); 0 without pictures. Decodes one picture.
RV_EXPORT double getFirstPictureMs(const QString& path);
// Lets the decoder library release what it caches; the value goes through unchanged.
RV_EXPORT void memCollection(unsigned what);

// Switches kept for callers of the library's earlier releases: they only
// leave a trace scope.
RV_EXPORT void setHWDecoderEnable(bool enable);
RV_EXPORT void setHWDefaultDecoder(const char* name);
RV_EXPORT void setGlobalMemoryMode_preview();
RV_EXPORT void setGlobalMemoryMode_outmv();
RV_EXPORT void clearMVFaceInfoCache();
RV_EXPORT void clearGlobalFFDecoders();
RV_EXPORT bool deleteMVFaceInfoCache(const char* path);

}  // namespace orxa
