#pragma once
// Counts whole wheel notches: fine-grained wheels and touchpads deliver a
// notch in several small steps, which add up here until they make one.

#include <QWheelEvent>

namespace trackdesk {

class WheelNotches {
public:
    // The whole notches this event completes (positive away from the user).
    int add(const QWheelEvent* event) {
        const QPoint delta = event->angleDelta();
        rest_ += delta.y() != 0 ? delta.y() : delta.x();
        const int notches = rest_ / kNotch;
        rest_ -= notches * kNotch;
        return notches;
    }

private:
    static constexpr int kNotch = 120;  // eighths of a degree, as Qt counts
    int rest_ = 0;
};

}  // namespace trackdesk
