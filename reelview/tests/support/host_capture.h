#pragma once
// Starts the module host for a test process and records what the library
// logs and traces, by putting recording services into the host's interface.

#include <mutex>
#include <string>
#include <vector>

#include "mh/interface.h"

namespace rvtest {

struct LogLine {
    int level;
    std::string file;
    int line;
    std::string text;  // formatted
};

struct TraceEvent {
    bool enter;
    std::string name;  // empty for leave
    int line;
};

class HostCapture {
public:
    // Starts the host (once per process) and installs the recorders.
    HostCapture();
    // Puts the host's own services back.
    ~HostCapture();

    std::vector<LogLine> logs() const;
    std::vector<TraceEvent> traces() const;
    void clear();

private:
    class Logger;
    class Tracer;
    mutable std::mutex mutex_;
    std::vector<LogLine> logs_;
    std::vector<TraceEvent> traces_;
    mh::Logger* savedLogger_ = nullptr;
    mh::Tracer* savedTracer_ = nullptr;
    mh::Logger* logger_;
    mh::Tracer* tracer_;
};

}  // namespace rvtest
