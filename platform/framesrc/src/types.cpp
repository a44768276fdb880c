#include "ff/types.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace ff {

namespace {

using i128 = __int128;

int64_t clampToInt64(i128 v) {
    if (v > i128(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    if (v < i128(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

// n / d rounded to nearest, ties away from zero; d != 0.
i128 divRound(i128 n, i128 d) {
    if (d < 0) {
        n = -n;
        d = -d;
    }
    i128 half = d / 2;
    return n >= 0 ? (n + half) / d : -((-n + half) / d);
}

}  // namespace

Rational Rational::operator+(Rational const& o) const {
    if (den == 0 || o.den == 0) return Rational{0, 0};
    i128 n = i128(num) * o.den + i128(o.num) * den;
    i128 d = i128(den) * o.den;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Reduce in 128 bits so sums of millisecond times never lose precision.
    i128 a = n < 0 ? -n : n, b = d;
    while (b != 0) {
        i128 t = a % b;
        a = b;
        b = t;
    }
    if (a > 1) {
        n /= a;
        d /= a;
    }
    // Still too wide for 64 bits: keep the value, drop precision.
    while (n > i128(std::numeric_limits<int64_t>::max()) ||
           n < i128(std::numeric_limits<int64_t>::min()) ||
           d > i128(std::numeric_limits<int64_t>::max())) {
        n /= 2;
        d /= 2;
        if (d == 0) return Rational{0, 0};
    }
    return Rational{int64_t(n), int64_t(d)};
}

int64_t rescale_q(int64_t a, Rational bq, Rational cq) {
    if (bq.den == 0 || cq.den == 0 || cq.num == 0) return 0;
    i128 const p = i128(a) * bq.num;  // fits: two 64-bit factors
    i128 const m = cq.den < 0 ? -i128(cq.den) : i128(cq.den);
    if ((p < 0 ? -p : p) < (i128(1) << 125) / m)
        return clampToInt64(divRound(p * cq.den, i128(bq.den) * cq.num));
    // Beyond 126 bits of product: the value is huge anyway, precision matters less than range.
    long double v = (long double)a * bq.num / bq.den * cq.den / cq.num;
    if (v >= 9.2e18L) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18L) return std::numeric_limits<int64_t>::min();
    return int64_t(std::llround(v));
}

int bytesPerSample(SampleFormat format) {
    switch (format) {
        case SampleFormat_U8:
            return 1;
        case SampleFormat_S16:
            return 2;
        case SampleFormat_S32:
            return 4;
        case SampleFormat_Float:
            return 4;
        case SampleFormat_Double:
            return 8;
        default:
            return 0;
    }
}

}  // namespace ff
