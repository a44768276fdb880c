/*
 * Moves single samples between raw bytes and double without rescaling: integer formats keep their
 * integer range, while floating point is held to -1 … 1 on write. A caller that reads one format
 * and writes another has to scale in between.
 */
#pragma once
// Reading and writing one interleaved sample in the units of its format, with
// saturation on write. U8 is read and written centred on 0 (-128 … 127).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ff/types.h"

namespace ff {

inline double readSample(uint8_t const* p, SampleFormat f) {
    switch (f) {
        case SampleFormat_U8:
            return double(int(*p) - 128);
        case SampleFormat_S16: {
            int16_t v;
            // Copied bytewise because p need not be aligned for the type.
            std::memcpy(&v, p, 2);
            return v;
        }
        case SampleFormat_S32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case SampleFormat_Float: {
            float v;
            std::memcpy(&v, p, 4);
            // NaN and infinity become silence here; clampTo would let a NaN through, as both its
            // comparisons fail.
            return std::isfinite(v) ? v : 0.0;
        }
        case SampleFormat_Double: {
            double v;
            std::memcpy(&v, p, 8);
            return std::isfinite(v) ? v : 0.0;
        }
        default:
            return 0.0;
    }
}

inline double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline void writeSample(uint8_t* p, SampleFormat f, double v) {
    switch (f) {
        case SampleFormat_U8:
            *p = uint8_t(int(std::nearbyint(clampTo(v, -128, 127))) + 128);
            break;
        case SampleFormat_S16: {
            // Clamped before the cast, which is undefined for values out of range: 40000 is stored
            // as 32767.
            int16_t s = int16_t(std::nearbyint(clampTo(v, -32768, 32767)));
            std::memcpy(p, &s, 2);
            break;
        }
        case SampleFormat_S32: {
            int32_t s = int32_t(std::nearbyint(clampTo(v, -2147483648.0, 2147483647.0)));
            std::memcpy(p, &s, 4);
            break;
        }
        case SampleFormat_Float: {
            float s = float(clampTo(v, -1.0, 1.0));
            std::memcpy(p, &s, 4);
            break;
        }
        case SampleFormat_Double: {
            double s = clampTo(v, -1.0, 1.0);
            std::memcpy(p, &s, 8);
            break;
        }
        // An unknown format leaves the destination untouched, while readSample gives 0 for it.
        default:
            break;
    }
}

}  // namespace ff
