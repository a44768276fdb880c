// The clock of a device that has none: when the bytes handed to it would
// have finished playing at the format's rate.
#pragma once

#include <chrono>
#include <cstddef>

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
    return end_;
  }
  Clock::time_point end() const { return end_; }
  void restart() { end_ = Clock::time_point(); }

 private:
  double bytesPerSecond_;
  Clock::time_point end_{};
};

}  // namespace winport
