// SampleClock: the 18-bit wrap and the "at or after" order across it.
#include <gtest/gtest.h>

#include "vst/SampleClock.h"

TEST(SampleClock, WrapReducesIntoTheClockRange) {
    struct Case {
        long long t;
        int expected;
    };
    const Case cases[] = {{0, 0}, {262143, 262143}, {262144, 0}, {262145, 1}, {-1, 262143}, {-262144, 0}, {2 * 262144 + 5, 5}};
    for (const Case& c : cases) EXPECT_EQ(SampleClock::wrap(c.t), c.expected) << c.t;
    EXPECT_EQ(SampleClock::next(262143), 0);
}

TEST(SampleClock, OrderHoldsAcrossTheWrap) {
    struct Case {
        int a, b;
        bool atOrAfter;
    };
    const Case cases[] = {
        {5, 5, true},
        {6, 5, true},
        {5, 6, false},
        {3, 262140, true},
        {262140, 3, false},  // 7 samples across the wrap
        {131071, 0, true},
        {131072, 0, false},  // the half-range boundary
        {0, 131072, false},
        {0, 131073, true},
        {0, 131071, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SampleClock::atOrAfter(c.a, c.b), c.atOrAfter) << c.a << " vs " << c.b;
}

TEST(SampleClock, ExactTimesComeBackIntoRange) {
    EXPECT_DOUBLE_EQ(SampleClock::wrapExact(-0.25), 262143.75);
    EXPECT_DOUBLE_EQ(SampleClock::wrapExact(262144.5), 0.5);
    EXPECT_DOUBLE_EQ(SampleClock::wrapExact(100.0), 100.0);
    // An interval measured across the wrap is the small positive difference.
    EXPECT_DOUBLE_EQ(SampleClock::wrapExact(150.25 - 262094.0), 200.25);
}
