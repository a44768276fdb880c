#include "notes.h"

#include <winport/notes.h>

#include <cstdio>
#include <mutex>

namespace winport {

namespace {

struct Route {
    // Held while a note is handed out: one at a time, and a sink is never
    // replaced while it runs.
    std::mutex mutex;
    NoteSink sink = nullptr;
    void* context = nullptr;
};

Route& route() {
    // Never destroyed: a device thread left behind may note something while
    // the process is ending.
    static Route* r = new Route;
    return *r;
}

}  // namespace

void setNoteSink(NoteSink sink, void* context) {
    Route& r = route();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.sink = sink;
    r.context = context;
}

void note(const std::string& text) {
    const std::string line = "[waveout] " + text;
    Route& r = route();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.sink) {
        r.sink(line.c_str(), r.context);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace winport
