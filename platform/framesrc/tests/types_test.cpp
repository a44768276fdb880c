/*
 * Checks the fraction arithmetic that times rest on, from two tables: sums of ff::Rational, and
 * rescale_q, which converts a count from one unit to another.
 */
#include "ff/types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct SumCase {
    ff::Rational a, b, want;
};

class RationalSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(RationalSum, IsExactAndReduced) {
    auto const& c = GetParam();
    ff::Rational got = c.a + c.b;
    // Parts are compared one by one, not by value: 1040/1000 would fail where 26/25 is wanted.
    EXPECT_EQ(got.num, c.want.num);
    EXPECT_EQ(got.den, c.want.den);
}

// A negative denominator counts as a negative value, so 1/-2 + 1 is 1/2, and a zero denominator
// makes the sum 0/0.
INSTANTIATE_TEST_SUITE_P(Cases, RationalSum,
                         ::testing::Values(SumCase{{1000, 1000}, {40, 1000}, {26, 25}},
                                           SumCase{{1, 3}, {1, 6}, {1, 2}},
                                           SumCase{{-1, 2}, {1, 2}, {0, 1}},
                                           SumCase{{1, -2}, {1, 1}, {1, 2}},
                                           SumCase{{5, 0}, {1, 1}, {0, 0}},
                                           SumCase{{1001, 30000}, {1001, 30000}, {1001, 15000}}));

struct RescaleCase {
    int64_t a;
    ff::Rational from, to;
    int64_t want;
};

class Rescale : public ::testing::TestWithParam<RescaleCase> {};

TEST_P(Rescale, RoundsToNearest) {
    auto const& c = GetParam();
    EXPECT_EQ(ff::rescale_q(c.a, c.from, c.to), c.want);
}

// The result is a × from / to: 1001 ticks of 1/30000 s are 33 ms. A zero denominator in from or a
// zero to gives 0. The largest int64_t times 1000 × 1000 exceeds 64 bits and stays at the maximum,
// while 2^62 between equal units must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rescale,
    ::testing::Values(RescaleCase{90000, {1, 90000}, {1, 1000}, 1000},
                      RescaleCase{1001, {1, 30000}, {1, 1000}, 33},  // 33.366…
                      RescaleCase{3, {1, 2}, {1, 1}, 2},             // 1.5: ties away from zero
                      RescaleCase{-3, {1, 2}, {1, 1}, -2}, RescaleCase{1, {1, 0}, {1, 1000}, 0},
                      RescaleCase{1, {1, 1}, {0, 1}, 0},
                      RescaleCase{std::numeric_limits<int64_t>::max(),
                                  {1000, 1},
                                  {1, 1000},
                                  std::numeric_limits<int64_t>::max()},  // saturates, never wraps
                      RescaleCase{int64_t(1) << 62, {1, 1}, {1, 1}, int64_t(1) << 62}));

}  // namespace
