#include "notes.h"

#include <lineroute/line_route.h>
#include <winport/notes.h>

#include <cstdio>

namespace winport {

namespace {

using Route = lineroute::LineRoute<NoteSink>;

Route& route() {
    // Never destroyed: a device thread left behind may note something while
    // the process is ending.
    static Route* r = new Route;
    return *r;
}

}  // namespace

void setNoteSink(NoteSink sink, void* context) { route().install(sink, context); }

void note(const std::string& text) {
    const std::string line = "[waveout] " + text;
    route().deliver(
        [&] {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        },
        line.c_str());
}

}  // namespace winport
