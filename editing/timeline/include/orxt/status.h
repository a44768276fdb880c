#pragma once
// Results of the edit model's calls: no exception leaves the library, every
// failure comes back as a value with a sentence a user can read.

#include <QString>
#include <optional>
#include <utility>

namespace orxt {

class Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString message) { return Status(std::move(message)); }

    bool ok() const { return !message_; }
    explicit operator bool() const { return ok(); }
    // Empty on success.
    QString message() const { return message_.value_or(QString()); }

private:
    Status() = default;
    explicit Status(QString message) : message_(std::move(message)) {}
    std::optional<QString> message_;
};

// A value or the reason there is none.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Status failure) : status_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    QString message() const { return status_.message(); }
    const Status& status() const { return status_; }

private:
    std::optional<T> value_;
    Status status_ = Status::success();
};

}  // namespace orxt
