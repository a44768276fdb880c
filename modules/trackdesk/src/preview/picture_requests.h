#pragma once
// Pictures for position changes made by hand: scrubbing in two tiers and
// single steps.
//
// While the hand moves, each position asks for the keyframe at or before it
// (one decode), so the picture follows the hand; a move while such a request
// runs only replaces the position wanted next, so every answered request
// shows a picture instead of being overtaken by the next one. An exact frame
// still being decoded (from a seek or an earlier rest) is long work: the first
// move replaces it at once. Once the hand rests for kRestMs, or lets go, the
// exact frame is asked for at once, replacing whatever runs.
//
// Frame steps never overtake the request under way: a held key or a spun
// wheel steps faster than a step back decodes when it must start from the
// keyframe, and each newer request would stop the decode that fills the
// frames kept for the next steps back, so no picture would ever come. A step
// while a request runs only replaces the position asked for next. Reports
// arrive on the GUI thread.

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

    // The hand is at ms: a keyframe picture now, the exact frame once it rests.
    void scrubTo(int ms);
    // The exact frame at ms, now.
    void showExact(int ms);
    // The exact frame at ms once the request under way is answered (at once
    // when none is).
    void stepTo(int ms);
    // Forgets a waiting rest timer and pending position (playback takes over).
    void cancel();
    bool busy() const { return inFlight_; }

signals:
    // A picture is in place: the frame's start, whether it is the exact frame
    // asked for, the position it was asked for, and the time since the hand
    // asked for that position.
    void shown(int frameMs, bool exact, int requestedMs, int latencyMs);

private:
    void issue(int ms, bool exact, qint64 askedAt);
    void answered(int serial, int frameMs, bool exact, int requestedMs, qint64 askedAt);

    orxa::PlayerItem2* item_;
    QTimer rest_;
    int serial_ = 0;
    bool inFlight_ = false;
    bool exactInFlight_ = false;
    bool keyframePending_ = false;
    bool stepPending_ = false;
    int pendingMs_ = 0;
    qint64 pendingAskedAt_ = 0;
    int restMs_ = 0;
    QElapsedTimer clock_;
};

}  // namespace trackdesk
