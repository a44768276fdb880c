#pragma once
// Runs a program of the system (no shell) and gives its output, for tests.

#include <functional>
#include <string>
#include <vector>

namespace encode_test {

struct ProgramResult {
    int exitCode = -1;   // -1: it did not run or did not exit by itself
    int signal = 0;      // the signal that ended it, if one did
    std::string output;  // its standard output
};

// `argv[0]` is found on PATH. `inChild` runs in the child between fork and exec
// (async-signal-safe calls only: setrlimit, signal, setuid, ...). The program is
// killed (SIGKILL) as soon as `killWhen` is true for a line of its output.
ProgramResult runProgram(std::vector<std::string> const& argv,
                         std::function<void()> const& inChild = {},
                         std::function<bool(std::string const&)> const& killWhen = {});

}  // namespace encode_test
