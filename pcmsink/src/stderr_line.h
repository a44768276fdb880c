#pragma once
// The library's diagnostics: printf-style lines on standard error, flushed
// at once so that they interleave correctly with other output.

void stderr_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
