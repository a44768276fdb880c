#pragma once
// The strings service: alphabet encoding and the one-way hash.

#include "mh/interface.h"

namespace mh {

class InternPool;

class StringTools : public Strings {
public:
    StringTools(Logger& logger, InternPool& pool) : logger_(logger), pool_(pool) {}

    // Empty (and logged) when the alphabet has fewer than 16 characters.
    std::string encode(const std::string& text, const char* alphabet, int flags) override;
    const char* transform(const std::string& text) override;

private:
    Logger& logger_;
    InternPool& pool_;
};

}  // namespace mh
