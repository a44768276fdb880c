#pragma once
// When each frame of a playback reached the screen: the first repaint of the
// preview after the frame was in place, on the steady clock. Kept so that the
// picture can be held against when the sound was heard (the sound device's
// record uses the same clock), without asking faster than frames change.
//
// GUI thread only.

#include <QStringList>
#include <chrono>
#include <cstddef>
#include <deque>

namespace trackdesk {

class ShownFrames {
public:
    using Steady = std::chrono::steady_clock;
    // A minute at 30 frames per second.
    static constexpr std::size_t kKept = 1800;

    void clear() { frames_.clear(); }
    // The preview was repainted at `at` with frame `index` in place (-1: none
    // yet); a frame counts once, from its first repaint.
    void painted(int index, Steady::time_point at);
    // "<frame index>:<nanoseconds of the steady clock>", oldest first.
    QStringList list() const;

private:
    struct Shown {
        int index;
        Steady::time_point at;
    };
    std::deque<Shown> frames_;
};

}  // namespace trackdesk
