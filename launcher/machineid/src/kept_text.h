#pragma once
// A hardware text read on demand and kept for the process. A read that
// fails (empty text) or throws is not kept: the next call reads again.

#include <mutex>
#include <string>

namespace orx {

// read(), or the empty text when it throws.
template <typename Read>
std::string readGuarded(Read read) noexcept {
    try {
        return read();
    } catch (...) {
        return {};
    }
}

class KeptText {
public:
    using Read = std::string (*)();
    explicit KeptText(Read read) : read_(read) {}

    // The kept text; reads it first while the kept text is empty.
    std::string get() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (text_.empty()) text_ = readGuarded(read_);
        return text_;
    }

private:
    const Read read_;
    std::mutex mutex_;
    std::string text_;
};

}  // namespace orx
