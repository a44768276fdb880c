#pragma once
// The command-line questions that are answered without starting anything:
// usage (--help, -h) and the version (--version).

#include <cstdio>
#include <optional>

namespace orx {

// When the first argument asks for the usage or the version, writes the
// answer to `out` and gives the exit code (0); otherwise nothing.
std::optional<int> answerInfoRequest(int argc, char** argv, std::FILE* out);

// Writes the usage text to `out`.
void printUsage(std::FILE* out);

}  // namespace orx
