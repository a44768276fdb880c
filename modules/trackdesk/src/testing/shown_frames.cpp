/*
 * Keeps a bounded log of painted frames with their times, and gives it out as text.
 */
#include "shown_frames.h"

namespace trackdesk {

void ShownFrames::painted(int index, Steady::time_point at) {
    // Repaints of the latest frame are dropped: 4, 4, 5 is kept as 4, 5.
    if (index < 0 || (!frames_.empty() && frames_.back().index == index)) return;
    frames_.push_back({index, at});
    while (frames_.size() > kKept) frames_.pop_front();
}

QStringList ShownFrames::list() const {
    QStringList out;
    for (const Shown& f : frames_) {
        const long long ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(f.at.time_since_epoch()).count();
        out << QStringLiteral("%1:%2").arg(f.index).arg(ns);
    }
    return out;
}

}  // namespace trackdesk
