#pragma once
// What a call of the proxy library came to: Ok, or the kind of failure with a
// message for the user that names the file and the reason.

#include <string>

namespace orxa::proxy {

enum class StatusCode {
    Ok = 0,
    SourceUnreadable,  // the source does not open, has no pictures, or fails partway
    WriteFailed,       // the proxy could not be written (the encoder library's reason)
    Cancelled,         // the maker was cancelled
    CacheUnusable,     // the cache folder cannot be made or used
    Busy,              // the maker is already making a proxy
};

struct Status {
    StatusCode code = StatusCode::Ok;
    std::string message;

    bool ok() const { return code == StatusCode::Ok; }
    static Status failure(StatusCode code, std::string message) {
        return Status{code, std::move(message)};
    }
};

}  // namespace orxa::proxy
