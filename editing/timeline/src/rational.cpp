#include "orxt/rational.h"

#include <limits>
#include <numeric>

namespace orxt {

Rate Rate::reduced() const {
    if (!valid()) return *this;
    const int64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

bool operator==(RationalTime a, RationalTime b) {
    return static_cast<__int128>(a.value) * a.rate.den * b.rate.num ==
           static_cast<__int128>(b.value) * b.rate.den * a.rate.num;
}

bool operator<(RationalTime a, RationalTime b) {
    return static_cast<__int128>(a.value) * a.rate.den * b.rate.num <
           static_cast<__int128>(b.value) * b.rate.den * a.rate.num;
}

int64_t divideRounded(__int128 a, __int128 b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const __int128 half = b / 2;
    // Halves away from zero (an odd divisor has no exact half to round).
    const __int128 q = a >= 0 ? (a + half) / b : -((-a + half) / b);
    return static_cast<int64_t>(q);
}

std::optional<int64_t> rescaleRounded(int64_t value, Rate from, Rate to) {
    if (!from.valid() || !to.valid()) return std::nullopt;
    if (from == to) return value;
    // value * from.den / from.num seconds, times to.num / to.den units a second.
    // The factors stay below 2^126 for any 64-bit value and 31-bit rates; for
    // larger rates reduce first.
    const Rate f = from.reduced();
    const Rate t = to.reduced();
    const __int128 den = static_cast<__int128>(f.num) * t.den;
    const __int128 factor = static_cast<__int128>(f.den) * t.num;
    constexpr __int128 limit = static_cast<__int128>(1) << 62;
    if (factor >= limit || den >= limit) return std::nullopt;
    const __int128 scaled = static_cast<__int128>(value) * factor;
    const int64_t result = divideRounded(scaled, den);
    // Overflow shows as a result whose magnitude is off from the exact quotient.
    const __int128 exact = scaled / den;
    if (exact > std::numeric_limits<int64_t>::max() || exact < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return result;
}

int64_t toMilliseconds(int64_t value, Rate rate) {
    return rescaleRounded(value, rate, Rate{1000, 1}).value_or(0);
}

int64_t fromMilliseconds(int64_t ms, Rate rate) {
    return rescaleRounded(ms, Rate{1000, 1}, rate).value_or(0);
}

}  // namespace orxt
