#pragma once
// The waveform-audio calls and the base calls around them (critical
// sections, Sleep): the system's own headers on Windows, winport elsewhere.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>
#else
#include <winport/mmsystem.h>
#include <winport/windows.h>
#endif
