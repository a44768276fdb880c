#include "diagnostic_line.h"

#include <lineroute/line_route.h>

#include <cstdarg>
#include <cstdio>

#ifndef _WIN32
#include <winport/notes.h>
#endif

namespace {

using Route = lineroute::LineRoute<orxa::DiagnosticSink>;

Route& route() {
    // Never destroyed: the device's callback thread may write a line while
    // the process is ending.
    static Route* r = new Route;
    return *r;
}

void write_line(std::FILE* terminal, orxa::DiagnosticKind kind, const char* format, va_list args) {
    // The longest line is an error text of the device (at most 255 bytes)
    // behind a short context.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    route().deliver(
        [&] {
            std::fputs(line, terminal);
            std::fflush(terminal);
        },
        kind, static_cast<const char*>(line));
}

}  // namespace

void stderr_line(orxa::DiagnosticKind kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line(stderr, kind, format, args);
    va_end(args);
}

void stdout_line(orxa::DiagnosticKind kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_line(stdout, kind, format, args);
    va_end(args);
}

#ifndef _WIN32
// The device layer's own notes (a device given up, a setting of the virtual
// device not understood) go where the library's lines go.
static void forward_device_note(const char* line, void*) {
    stderr_line(orxa::DiagnosticKind::Failure, "%s\n", line);
}
#endif

void install_diagnostic_sink(orxa::DiagnosticSink sink, void* opaque) {
    route().install(sink, opaque);
#ifndef _WIN32
    winport::setNoteSink(sink ? &forward_device_note : nullptr, nullptr);
#endif
}
