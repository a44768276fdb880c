#pragma once
// Pictures for position changes made by hand: scrubbing in two tiers and
// single steps.
//
// While the hand moves, each position asks for a quick picture: the keyframe
// at or before it (one decode), or, when the movie has a proxy in use, the
// proxy's exact frame (every proxy frame is a keyframe, so that is one small
// decode too). A move while such a request runs only replaces the position
// wanted next, so every answered request shows a picture instead of being
// overtaken by the next one. An exact frame of the movie still being decoded
// (from a seek or an earlier rest) is long work: the first move replaces it
// at once. Once the hand rests for kRestMs, or lets go, the movie's exact
// frame is asked for at once, replacing whatever runs; with a proxy, the
// proxy's frame of that position is already on screen meanwhile.
//
// Frame steps never overtake the request under way: a held key or a spun
// wheel steps faster than a step back decodes when it must start from the
// keyframe, and each newer request would stop the decode that fills the
// frames kept for the next steps back, so no picture would ever come. A step
// while a request runs only replaces the position asked for next. With a
// proxy, a step shows the proxy's frame and the movie's once the steps rest.
// Reports arrive on the GUI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orxa {
class PlayerItem2;
}

namespace trackdesk {

class PictureRequests : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestMs = 100;

    // The item must outlive the requests object's last request: destroy the
    // item (which ends its decoders' requests) before this object.
    explicit PictureRequests(orxa::PlayerItem2* item, QObject* parent = nullptr);

    // Whether quick pictures come from the item's proxy (it must have one).
    void setProxy(bool on);
    bool proxy() const { return proxy_; }

    // The hand is at ms: a quick picture now, the exact frame once it rests.
    void scrubTo(int ms);
    // The exact frame at ms, now (with a proxy, its frame first).
    void showExact(int ms);
    // The movie's exact frame at ms, now, without a proxy picture first.
    void showMovieFrame(int ms);
    // The exact frame at ms once the request under way is answered (at once
    // when none is); with a proxy, its frame, and the movie's once steps rest.
    void stepTo(int ms);
    // A picture of playback by steps (the backward shuttle): the proxy's frame
    // and the movie's once it rests, or without a proxy the exact frame now.
    void showMoving(int ms);
    // Forgets a waiting rest timer and pending position (playback takes over).
    void cancel();
    bool busy() const { return moveInFlight_ || exactInFlight_; }

signals:
    // A picture is in place: the frame's start, whether it is the exact frame
    // asked for, whether it is the proxy's (then exact at the proxy's size),
    // the position it was asked for, and the time since the hand asked for
    // that position.
    void shown(int frameMs, bool exact, bool proxy, int requestedMs, int latencyMs);

private:
    enum class Tier { Keyframe, Proxy, Exact };

    void issue(int ms, Tier tier, qint64 askedAt);
    void answered(int seq, Tier tier, int frameMs, int requestedMs, qint64 askedAt);
    // The quick picture of a move: the proxy's frame or the keyframe.
    Tier moveTier() const { return proxy_ ? Tier::Proxy : Tier::Keyframe; }
    // With a proxy, steps wait for the proxy's request only; without, for
    // whichever of the movie's runs (both share its decoder).
    bool stepMustWait() const { return proxy_ ? moveInFlight_ : busy(); }

    orxa::PlayerItem2* item_;
    QTimer rest_;
    bool proxy_ = false;
    int seq_ = 0;
    // The latest request of each kind: quick pictures (keyframes or the
    // proxy's frames) and the movie's exact frames.
    int moveSeq_ = 0;
    int exactSeq_ = 0;
    bool moveInFlight_ = false;
    bool exactInFlight_ = false;
    // The exact request that repeats one whose frame was not put in place.
    int retriedSeq_ = 0;
    // A position waiting for the request under way, and the tier it asks for.
    bool pending_ = false;
    Tier pendingTier_ = Tier::Keyframe;
    int pendingMs_ = 0;
    qint64 pendingAskedAt_ = 0;
    int restMs_ = 0;
    QElapsedTimer clock_;
};

}  // namespace trackdesk
