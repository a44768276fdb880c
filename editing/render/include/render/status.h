#pragma once
// What a call of the render engine came to: ok, or a sentence for the user
// that names the file and the reason. Nothing leaves the library as an
// exception.
#include <string>
#include <utility>

namespace orxr {

struct Status {
    std::string message;  // empty on success
    bool ok() const { return message.empty(); }
    static Status success() { return {}; }
    static Status failure(std::string text) { return Status{std::move(text)}; }
};

}  // namespace orxr
