#pragma once
// Marks what the pcmsink library exports: orxa::AudioPlayer and nothing else.
// On Windows the library is built with PCMSINK_BUILDING (dllexport) and its
// clients import; elsewhere everything is hidden unless marked visible.
#if defined(_WIN32)
#if defined(PCMSINK_BUILDING)
#define PCMSINK_EXPORT __declspec(dllexport)
#else
#define PCMSINK_EXPORT __declspec(dllimport)
#endif
#else
#define PCMSINK_EXPORT __attribute__((visibility("default")))
#endif
