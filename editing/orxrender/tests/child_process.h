#pragma once
// orxrender run as a child process for the tests: its exit code, standard
// output and standard error, and a signal sent when a line of its output
// says so.
#include <functional>
#include <string>
#include <vector>

namespace orxrender_test {

struct Outcome {
    int exitCode = -1;  // -1: it did not exit by itself
    int signal = 0;     // the signal that ended it
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs build/bin/orxrender with `args`. When `signalWhen` is true for a line
// of its standard output, `sig` is sent to it (once). Killed after `deadlineMs`.
Outcome runOrxrender(const std::vector<std::string>& args,
                     const std::function<bool(const std::string&)>& signalWhen = {}, int sig = 0,
                     int deadlineMs = 120000);

}  // namespace orxrender_test
