/*
 * Formats a line straight to standard error, then flushes it.
 */
#include "stderr_line.h"

#include <cstdarg>
#include <cstdio>

void stderr_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
}
