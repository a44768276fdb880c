#pragma once

// Symbols of the shared library that callers may use.
#if defined(_WIN32)
#if defined(FRAMESRC_BUILD)
#define FF_API __declspec(dllexport)
#else
#define FF_API __declspec(dllimport)
#endif
#else
#define FF_API __attribute__((visibility("default")))
#endif
