#pragma once
// Exact time for the edit model. A time is a whole count of units at a rate:
// frames at the project's frame rate on a video track, samples at the
// project's sample rate on an audio track. Rates are exact fractions, so
// 30000/1001 is 30000/1001 and not 29.97. Conversions between rates and to
// the preview's milliseconds round to the nearest unit (halves away from
// zero) and say so in their names; nothing here uses floating point.

#include <cstdint>
#include <optional>

namespace orxt {

// Units per second, as num/den (both > 0 once valid()).
struct Rate {
    int64_t num = 25;
    int64_t den = 1;

    bool valid() const { return num > 0 && den > 0; }
    // The same rate in lowest terms.
    Rate reduced() const;
    friend bool operator==(Rate a, Rate b) { return a.num * b.den == b.num * a.den; }
    friend bool operator!=(Rate a, Rate b) { return !(a == b); }
};

// value units at rate: value * rate.den / rate.num seconds.
struct RationalTime {
    int64_t value = 0;
    Rate rate;

    friend bool operator==(RationalTime a, RationalTime b);
    friend bool operator!=(RationalTime a, RationalTime b) { return !(a == b); }
    friend bool operator<(RationalTime a, RationalTime b);
};

// a / b rounded to the nearest integer, halves away from zero; b != 0.
int64_t divideRounded(__int128 a, __int128 b);

// The count of units at `to` nearest to `value` units at `from`. Empty when
// the result does not fit in 64 bits or a rate is invalid.
std::optional<int64_t> rescaleRounded(int64_t value, Rate from, Rate to);

// The preview's milliseconds for `value` units at `rate`, nearest
// millisecond. For any rate below 1000 units a second the unit nearest to the
// result is `value` again (fromMilliseconds(toMilliseconds(v)) == v).
int64_t toMilliseconds(int64_t value, Rate rate);
// The unit nearest to `ms` milliseconds at `rate`.
int64_t fromMilliseconds(int64_t ms, Rate rate);

}  // namespace orxt
