#pragma once
// Plain value types shared by every part of the decoder library.

#include <cstdint>

#include "ff/export.h"

namespace ff {

// An exact fraction. Callers pass times as milliseconds over 1000.
// A zero denominator marks "no value" (e.g. the time 0/0 of a position request).
struct FF_API Rational {
    int64_t num = 0;
    int64_t den = 1;

    // Exact sum, reduced. When either side has a zero denominator the result is 0/0.
    Rational operator+(Rational const& other) const;

    bool valid() const { return den != 0; }
    double toDouble() const { return den ? double(num) / double(den) : 0.0; }
};

// A span of time [start, end).
struct Range {
    Rational start;
    Rational end;
};

// a × bq / cq, rounded to nearest (ties away from zero) without overflow in the
// intermediate product. A zero denominator in bq or cq, or a zero numerator in cq, gives 0.
FF_API int64_t rescale_q(int64_t a, Rational bq, Rational cq);

// Interleaved PCM sample layouts. Every audio buffer this library hands out or
// accepts is interleaved (one sample of each channel after the other).
// SampleFormat_S16 = 2 is the usual 16-bit signed PCM of a sound card.
enum SampleFormat : int {
    SampleFormat_None = 0,   // not a format; requests with it give empty frames
    SampleFormat_U8 = 1,     // unsigned 8-bit, silence = 128
    SampleFormat_S16 = 2,    // signed 16-bit, native byte order
    SampleFormat_S32 = 3,    // signed 32-bit, native byte order
    SampleFormat_Float = 4,  // 32-bit float, nominal range -1.0 … 1.0
    SampleFormat_Double = 5  // 64-bit float, nominal range -1.0 … 1.0
};

// Bytes of one sample of one channel; 0 for an unknown format.
FF_API int bytesPerSample(SampleFormat format);

// What the frames are for: a preview may be reduced in size, an output never is.
enum MemoryMode : int { MemoryMode_Preview = 1, MemoryMode_Output = 2 };

}  // namespace ff
