#pragma once
// Backward playback as the J key gives it: exact frames one step back at a
// time, as fast as the decoder hands them out up to `speed` times the movie's
// frame rate. Each step waits for the previous frame to be on screen, so a
// slow decoder lowers the rate instead of piling up requests; rate() tells
// the rate reached. Lives on the GUI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

#include "frame_grid.h"

namespace trackdesk {

class ReverseShuttle : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSpeed = 4;

    // showExact: asks for the exact frame at a time; its picture is reported
    // back through frameShown().
    ReverseShuttle(FrameGrid grid, std::function<void(int ms)> showExact,
                   QObject* parent = nullptr);

    // Runs backward from the frame at fromMs at `speed` (1, 2 or 4) times the
    // frame rate; a running shuttle keeps its place and changes its speed.
    void start(int fromMs, int speed);
    void stop();
    bool running() const { return running_; }
    int speed() const { return running_ ? speed_ : 0; }
    // Frames per second shown over the last steps; 0 before two of them.
    double rate() const;

    // The picture asked for at requestedMs is on screen.
    void frameShown(int requestedMs);

signals:
    // The shuttle moved to ms (the frame asked for next).
    void moved(int ms);
    // The first frame is on screen: the shuttle stopped.
    void reachedStart();

private:
    void stepBack();

    const FrameGrid grid_;
    std::function<void(int)> showExact_;
    QTimer next_;
    QElapsedTimer clock_;
    std::deque<qint64> shownAt_;
    bool running_ = false;
    bool waiting_ = false;
    int speed_ = 1;
    int index_ = 0;
    int askedMs_ = -1;
    qint64 askedAt_ = 0;
};

}  // namespace trackdesk
