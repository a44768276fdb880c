// Writes one of winport's notes (see winport/notes.h).
#pragma once

#include <string>

namespace winport {

void note(const std::string& text);

}  // namespace winport
