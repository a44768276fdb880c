#pragma once
// The Windows calls of this code base (base API and waveform-audio output):
// the system's own headers on Windows, winport's declarations elsewhere.
// Include this rather than either set directly.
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
