// The clock of a device that has none: when the bytes handed to it would
// have finished playing at the format's rate.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace winport {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit Pacer(double bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}

    // Adds `bytes` played at `speed` times real time after what is already
    // pending (or from now, when the device has run dry). Returns the time at
    // which everything handed over so far has played.
    Clock::time_point add(std::size_t bytes, double speed, Clock::time_point now) {
        if (end_ < now) end_ = now;
        double seconds = static_cast<double>(bytes) / (bytesPerSecond_ * speed);
        end_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        handed_ += bytes;
        speed_ = speed;
        return end_;
    }
    Clock::time_point end() const { return end_; }
    // When the next bytes added at `now` start to play.
    Clock::time_point nextStart(Clock::time_point now) const { return std::max(end_, now); }
    // The clock: of the bytes handed over since the start, those whose time
    // has come.
    uint64_t played(Clock::time_point now) const {
        if (end_ <= now) return handed_;
        double ahead = std::chrono::duration<double>(end_ - now).count() * bytesPerSecond_ * speed_;
        return handed_ - std::min<uint64_t>(handed_, static_cast<uint64_t>(ahead));
    }
    void restart() {
        end_ = Clock::time_point();
        handed_ = 0;
    }

private:
    double bytesPerSecond_;
    Clock::time_point end_{};
    uint64_t handed_ = 0;
    double speed_ = 1.0;
};

}  // namespace winport
