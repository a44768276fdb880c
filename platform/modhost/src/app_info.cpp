/*
 * Each access to a text or published value takes one mutex and hands over a copy, so callers never
 * hold references into the store.
 */
#include "app_info.h"

namespace mh {

void AppInfoStore::put(std::string& field, const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null text clears the field.
    field = text ? text : "";
}

std::string AppInfoStore::read(const std::string& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
}

void AppInfoStore::setValue(const char* key, const Value& value, int flags) {
    if (!key) return;
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = value;
}

Value AppInfoStore::value(const char* key) const {
    if (!key) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(key);
    // An unknown key gives a None value and adds no entry.
    return it != values_.end() ? it->second : Value();
}

}  // namespace mh
