// The countdown display both level managers share.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "play/countdown.h"

TEST(Countdown, DisplayFormsAndTheirBoundary) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {125.7f, "2:05"}, {600.0f, "10:00"}, {60.0f, "1:00"}, {59.9f, "59Sec"},
        {42.7f, "42Sec"}, {0.3f, "0Sec"}, {-0.2f, "0Sec"},  // the last frames before the time-out
    };
    for (auto& c : cases) EXPECT_EQ(countdownText(c.seconds), c.text) << c.seconds;
}

// A time written by hand (a tester's set-field, a scene value) may be anything; it must not
// overflow the whole-second conversion.
TEST(Countdown, WholeSecondsStayWithinRange) {
    EXPECT_EQ(wholeSeconds(37.9f), 37);
    EXPECT_EQ(wholeSeconds(-1.5f), -1);
    EXPECT_EQ(wholeSeconds(1e20f), INT_MAX);
    EXPECT_EQ(wholeSeconds(-1e20f), INT_MIN);
    EXPECT_EQ(wholeSeconds(std::nanf("")), 0);
    EXPECT_EQ(countdownText(1e20f), "35791394:07");
}
