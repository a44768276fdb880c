#pragma once
// A graphics-scene item that shows one movie frame by frame: for seeking
// (prepareFrame), preview playback (playFrame) and writing the edited movie
// out (outFrame), and that mixes the movie's audio into a caller's period.
//
// Threads: the scene, paint and slot_update belong to the GUI thread; the
// frame entry points may run on any caller thread and never repaint directly,
// they queue slot_update to the item's thread. Seek callbacks arrive on a
// decoder thread. Locks per item: the image lock (guards the shown frame),
// decoderMutex_ (guards the video decoder, the movie and the stream choice,
// held around every close() and around each video fetch) and audioMutex_
// (the same for the audio decoder, so that audio fetches never wait behind a
// slow video fetch). Where both decoder locks are needed they are taken
// together (std::scoped_lock); the image lock is never held with either.
// proxyMutex_ guards the proxy's decoder and comes before decoderMutex_;
// placeMutex_ puts asynchronous pictures in order and is held, alone, around
// taking the image lock.

#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "reelview/export.h"
#include "reelview/frame_pts.h"
#include "reelview/movie_info.h"
#include "reelview/player_item_base.h"

class QStyleOptionGraphicsItem;
class QWidget;

namespace ff {
struct VFrameCtx;
}

namespace orxa {

class AudioMixer;
class PlayerItem2Private;

class RV_EXPORT PlayerItem2 : public PlayerItemBase {
    Q_OBJECT
public:
    enum FrameFor : int { FrameFor_Seek = 0, FrameFor_Play = 1, FrameFor_Out = 2 };

    explicit PlayerItem2(QGraphicsItem* parent = nullptr);
    ~PlayerItem2() override;

    // Probes the movie and creates (closed) decoders for its first audio and
    // video streams; false with lastPlayerError() -1 when it cannot be read.
    // A second call releases the first movie's decoders and shown frame.
    bool setMovie(const QString& path, bool noAudio, bool noVideo);
    MovieInfo movieInfo() const;

    int lastPlayerError();
    void clearLastPlayerError();
    // Translated message for an error id (-1, -12, -101, others).
    QString errorForID(int id) const;

    // Releases the shown frame and closes both decoders; they open again on
    // the next frame request.
    void memoryLimit(bool unused);
    // A decoder exists and is open.
    bool isMemoryOK();

    int total_audio_channels();
    int total_video_channels();
    // Chooses the n-th audio (video) stream of the movie, clamped into range.
    void cycle_audio_channel(int n);
    void cycle_video_channel(int n);
    // 128 is unity gain; unchecked.
    void set_volume(int volume);
    void set_sync_av_diff(double diff);

    void playFrame(const FramePts& pts, AudioMixer* mixer);
    void outFrame(const FramePts& pts, AudioMixer* mixer, QPainter* painter);
    void prepareFrame(const FramePts& pts);
    // Where a picture comes from: the movie, or its proxy (a small copy of it
    // whose every frame is a keyframe, at the same times; see setProxy).
    enum class PictureSource { Movie, Proxy };

    // Shows the frame at timeMs without waiting: the exact frame, or (exact
    // false) the keyframe at or before it, which costs a single decode. A newer
    // request replaces one not yet started and stops one under way. `done`
    // runs on a decoder thread once the frame is in place, with the frame's
    // start in ms, or -1 when the request was replaced or found no frame.
    // From the proxy (when one is set) the frame is always the exact one at
    // the proxy's size, and the movie's own requests give way to it. Pictures
    // of both sources are put in place in the order asked for: one that comes
    // after a later request's picture is dropped (-1).
    // playback: a frame of preview playback; when the movie's pictures are
    // larger than 1080p it comes scaled straight to setPlaybackSize's size and
    // its non-reference frames may skip the loop filter (a later still request
    // gets the whole frame again).
    void showFrameAsync(int timeMs, bool exact, std::function<void(int frameMs)> done,
                        PictureSource source = PictureSource::Movie, bool playback = false);
    // The size playback frames are shown at (device pixels; empty: no limit).
    void setPlaybackSize(const QSize& size);
    // Whether frames of playback come reduced (pictures over 1080p).
    bool reducesPlayback() const;
    // Opens the proxy file of this movie for PictureSource::Proxy requests;
    // false, and no proxy, when it holds no pictures. An empty path (or the
    // next setMovie) forgets it.
    bool setProxy(const QString& path);
    bool hasProxy() const;
    // Decodes the exact frame at timeMs without showing it, so that a
    // showFrameAsync for it soon after is answered at once: that request
    // waits for this one instead of stopping it.
    void prefetchFrameAsync(int timeMs);

    void playVFrame(FrameFor ffor, const FramePts& pts, QPainter* painter);
    void playAFrame(FrameFor ffor, const FramePts& pts, AudioMixer* mixer);
    // 0 when the record silences the item (render.mode 2 or -2), else the volume.
    int caculate_volume(const FramePts& pts);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Borrows the shown frame: tries the image lock for 20 ms; non-null means
    // the lock is kept until unlockImage. Frame updates meanwhile are dropped.
    QImage* lockCurrentImage() const;
    void unlockImage(const QImage* image) const;
    // (-1, -1) without a shown frame; origin: the size before reduction.
    QSize currentImageSize(bool origin) const;
    // (0, 0, shown image size), or QRect() without one.
    QRect movieFrameRect() const;

    // Decoding state. Public so that frame producers can hand frames to
    // orxa::priUpdateVFrame.
    PlayerItem2Private* m_d;

public slots:
    void slot_update();

private:
    void cycleChannel(int n, int type);
    void drawOutFrame(const ff::VFrameCtx& frame, QPainter* painter);
    void copyFrameToDevice(const ff::VFrameCtx& frame, QImage* device);
    void queueRepaint();
    void showAndRepaint(const std::shared_ptr<ff::VFrameCtx>& frame);
    FrameRender renderSnapshot() const;

    void placeFrame(uint64_t serial, const std::shared_ptr<ff::VFrameCtx>& frame,
                    const std::function<void(int)>& done);

    mutable std::mutex decoderMutex_;
    // Guards the proxy's decoder (m_d->pdec_); taken before decoderMutex_.
    mutable std::mutex proxyMutex_;
    // Serials of the asynchronous picture requests, and the serial of the
    // latest one in place (guarded by placeMutex_): pictures go in order.
    std::atomic<uint64_t> requestSerial_{0};
    std::mutex placeMutex_;
    uint64_t placedSerial_ = 0;
    // setPlaybackSize's width and height, each 0 for no limit.
    std::atomic<int> playbackWidth_{0};
    std::atomic<int> playbackHeight_{0};
    mutable std::mutex audioMutex_;
    int lastError_ = 0;
    FrameRender render_;
    // Keeps render_ whole between a caller thread writing it and paint reading it.
    mutable std::mutex renderMutex_;
};

// Puts a decoded frame into the item's shown frame (reusing its buffer when
// the size is unchanged); drops it when the image lock is not free within 100 ms.
RV_EXPORT void priUpdateVFrame(PlayerItem2Private* pri, std::shared_ptr<ff::VFrameCtx> frame);

}  // namespace orxa
