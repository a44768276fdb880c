/*
 * Turns seconds into stream ticks or sample indices, and ticks back into seconds.
 */
#include "ticks.h"

#include <limits>

namespace ff {

int64_t floorTicks(Rational seconds, AVRational tb) {
    using i128 = __int128;
    if (seconds.den == 0 || tb.num <= 0 || tb.den <= 0) return 0;
    i128 n = i128(seconds.num) * tb.den;
    i128 d = i128(seconds.den) * tb.num;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    i128 q = n / d;
    // Division truncates toward zero: -3/2 gives -1, stepped down to -2.
    if (n % d != 0 && n < 0) --q;
    // Half the range leaves VideoSource room to add startPts_ to the result.
    if (q > i128(std::numeric_limits<int64_t>::max() / 2))
        return std::numeric_limits<int64_t>::max() / 2;
    if (q < i128(std::numeric_limits<int64_t>::min() / 2))
        return std::numeric_limits<int64_t>::min() / 2;
    return int64_t(q);
}

Rational ticksToSeconds(int64_t ticks, AVRational tb) {
    // Adding zero makes operator+ reduce the fraction: 3000 ticks of 1/90000 become 1/30.
    return Rational{0, 1} + Rational{ticks * int64_t(tb.num), int64_t(tb.den)};
}

int64_t sampleIndex(Rational seconds, int rate) { return rescale_q(rate, seconds, Rational{1, 1}); }

}  // namespace ff
