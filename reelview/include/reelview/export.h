#pragma once
// Symbols of the reelview shared library that editor modules may use; the
// library is built with hidden visibility, so everything else stays inside.
#define RV_EXPORT __attribute__((visibility("default")))
