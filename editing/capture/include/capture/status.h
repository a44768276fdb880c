#pragma once
// What a capture call says: empty on success, else a sentence for the user.
#include <string>
#include <utility>

namespace orxc {

struct Status {
    std::string error;
    bool ok() const { return error.empty(); }
    static Status success() { return {}; }
    static Status failure(std::string why) { return Status{std::move(why)}; }
};

}  // namespace orxc
