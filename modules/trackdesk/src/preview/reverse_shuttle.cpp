#include "reverse_shuttle.h"

#include <algorithm>

namespace trackdesk {
namespace {
// The rate shown is measured over this many frames.
constexpr size_t kRateWindow = 12;
}  // namespace

ReverseShuttle::ReverseShuttle(FrameGrid grid, std::function<void(int)> showExact, QObject* parent)
    : QObject(parent), grid_(grid), showExact_(std::move(showExact)) {
    next_.setSingleShot(true);
    next_.setTimerType(Qt::PreciseTimer);
    connect(&next_, &QTimer::timeout, this, &ReverseShuttle::stepBack);
    clock_.start();
}

void ReverseShuttle::start(int fromMs, int speed) {
    speed_ = std::clamp(speed, 1, kMaxSpeed);
    if (running_) return;
    running_ = true;
    waiting_ = false;
    shownAt_.clear();
    index_ = grid_.frameIndex(fromMs);
    stepBack();
}

void ReverseShuttle::stop() {
    running_ = false;
    waiting_ = false;
    next_.stop();
}

double ReverseShuttle::rate() const {
    if (shownAt_.size() < 2) return 0.0;
    const qint64 span = shownAt_.back() - shownAt_.front();
    return span > 0 ? (shownAt_.size() - 1) * 1000.0 / span : 0.0;
}

void ReverseShuttle::stepBack() {
    if (!running_ || waiting_) return;
    if (index_ <= 0) {
        stop();
        emit reachedStart();
        return;
    }
    --index_;
    askedMs_ = grid_.frameTime(index_);
    askedAt_ = clock_.elapsed();
    waiting_ = true;
    emit moved(askedMs_);
    showExact_(askedMs_);
}

void ReverseShuttle::frameShown(int requestedMs) {
    if (!running_ || !waiting_ || requestedMs != askedMs_) return;
    waiting_ = false;
    const qint64 now = clock_.elapsed();
    shownAt_.push_back(now);
    if (shownAt_.size() > kRateWindow) shownAt_.pop_front();
    // The next step is due one frame interval / speed after this one was asked
    // for; a decoder slower than that sets the pace itself.
    const qint64 due = askedAt_ + qint64(1000.0 / (grid_.fps * speed_));
    next_.start(int(std::max<qint64>(0, due - now)));
}

}  // namespace trackdesk
