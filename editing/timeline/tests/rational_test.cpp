/*
 * Checks the arithmetic that carries times between frames, samples and milliseconds. Rounding
 * comes first, then rescaling from one rate to another, then the way to milliseconds and back.
 * Where a result cannot be given, for a bad rate or an overflow, the rescaling returns an empty
 * value.
 */
#include "orxt/rational.h"

#include <gtest/gtest.h>

namespace orxt {
namespace {

TEST(Rational, RoundsToNearestWithHalvesAwayFromZero) {
    EXPECT_EQ(divideRounded(5, 2), 3);
    EXPECT_EQ(divideRounded(-5, 2), -3);
    EXPECT_EQ(divideRounded(7, 3), 2);
    EXPECT_EQ(divideRounded(8, 3), 3);
    EXPECT_EQ(divideRounded(-8, 3), -3);
    // -2.67 goes to -3: the sign may sit on the divisor too.
    EXPECT_EQ(divideRounded(8, -3), -3);
}

TEST(Rational, RescalesNtscFramesToSamplesExactly) {
    // 1001 frames at 30000/1001 are 33.3666… s: 1601600 samples at 48 kHz exactly.
    EXPECT_EQ(rescaleRounded(1000, {30000, 1001}, {48000, 1}), 1601600);
    // One frame is 1601.6 samples: the nearest is 1602.
    EXPECT_EQ(rescaleRounded(1, {30000, 1001}, {48000, 1}), 1602);
    EXPECT_EQ(rescaleRounded(1, {25, 1}, {48000, 1}), 1920);
    EXPECT_EQ(rescaleRounded(1920, {48000, 1}, {25, 1}), 1);
    // Both are 1001/30 seconds; times compare by the moment they name, not by their fields.
    EXPECT_EQ(RationalTime({1000, {30000, 1001}}), RationalTime({1001, {30, 1}}));
    EXPECT_LT(RationalTime({1000, {30, 1}}), RationalTime({1000, {30000, 1001}}));
}

TEST(Rational, RefusesInvalidRatesAndOverflow) {
    EXPECT_FALSE(rescaleRounded(1, {0, 1}, {25, 1}));
    EXPECT_FALSE(rescaleRounded(1, {25, 1}, {25, -1}));
    EXPECT_FALSE(rescaleRounded(INT64_MAX / 2, {1, 1}, {48000, 1}));
    // The product with 25 would pass 64 bits, yet the result fits and must come back.
    EXPECT_EQ(rescaleRounded(INT64_MAX, {25, 1}, {25, 1}), INT64_MAX);
}

class MillisecondRoundTrip : public testing::TestWithParam<Rate> {};

// Every frame of an hour goes to the preview's milliseconds and back to itself.
TEST_P(MillisecondRoundTrip, EveryFrameOfAnHourComesBack) {
    const Rate rate = GetParam();
    const int64_t frames = rescaleRounded(3600, {1, 1}, rate).value();
    for (int64_t f = 0; f <= frames; ++f) {
        const int64_t ms = toMilliseconds(f, rate);
        // Rounding is off by half a millisecond at most, far below half a frame even at
        // 60000/1001, where a frame lasts 16.7 ms.
        ASSERT_EQ(fromMilliseconds(ms, rate), f) << "frame " << f << " at " << ms << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, MillisecondRoundTrip,
                         testing::Values(Rate{30000, 1001}, Rate{24000, 1001}, Rate{25, 1},
                                         Rate{60000, 1001}, Rate{50, 1}, Rate{24, 1}));

TEST(Rational, MillisecondsAreTheNearest) {
    EXPECT_EQ(toMilliseconds(1, {30000, 1001}), 33);  // 33.367
    EXPECT_EQ(toMilliseconds(2, {30000, 1001}), 67);  // 66.733
    EXPECT_EQ(fromMilliseconds(20, {25, 1}), 1);      // 0.5 frame: halves away from zero
    EXPECT_EQ(fromMilliseconds(19, {25, 1}), 0);
}

}  // namespace
}  // namespace orxt
