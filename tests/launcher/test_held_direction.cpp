// A direction held on a controller: the stick's dead zone, and the repeat
// of a held direction on a clock of the test's own.
#include "core/held_direction.h"

#include <gtest/gtest.h>

#include <string>

TEST(HeldDirection, TheStickPointsBeyondItsDeadZoneAndHoldsUntilItComesBack)
{
    const int full = 32767, half = 16384, third = 11000, tenth = 3277;
    struct Case {
        int x, y;
        FocusMove before, expected;
    } cases[] = {
        {0, 0, FOCUS_NONE, FOCUS_NONE},
        {third, 0, FOCUS_NONE, FOCUS_NONE}, // within 40 %: nothing yet
        {half, 0, FOCUS_NONE, FOCUS_RIGHT},
        {-half, tenth, FOCUS_NONE, FOCUS_LEFT}, // the axis pushed further wins
        {tenth, -half, FOCUS_NONE, FOCUS_UP},
        {0, -32768, FOCUS_NONE, FOCUS_UP},
        {0, full, FOCUS_NONE, FOCUS_DOWN},
        {third, 0, FOCUS_RIGHT, FOCUS_RIGHT}, // between 30 and 40 %: held on
        {tenth, 0, FOCUS_RIGHT, FOCUS_NONE},  // back within 30 %: let go
        {-half, 0, FOCUS_RIGHT, FOCUS_LEFT},
        {third, -half, FOCUS_RIGHT, FOCUS_UP}, // turned further up than right
        {third, -third + 1, FOCUS_RIGHT, FOCUS_RIGHT},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stick_direction(c.x, c.y, c.before), c.expected)
            << "(" << c.x << ", " << c.y << ") after " << c.before;
}

// Held from 0 ms: a move at once, the next at 400 ms, then every 120 ms;
// letting go and taking another direction start afresh.
TEST(HeldDirection, AHeldDirectionRepeatsLikeAKey)
{
    struct Step {
        long ms;
        FocusMove held, expected;
        int repeats; // after the step
    } steps[] = {
        {0, FOCUS_DOWN, FOCUS_DOWN, 0},
        {16, FOCUS_DOWN, FOCUS_NONE, 0},
        {399, FOCUS_DOWN, FOCUS_NONE, 0},
        {400, FOCUS_DOWN, FOCUS_DOWN, 1},
        {519, FOCUS_DOWN, FOCUS_NONE, 1},
        {520, FOCUS_DOWN, FOCUS_DOWN, 2},
        // A stall of a second repeats once, then steadily again.
        {1600, FOCUS_DOWN, FOCUS_DOWN, 3},
        {1610, FOCUS_DOWN, FOCUS_NONE, 3},
        {1720, FOCUS_DOWN, FOCUS_DOWN, 4},
        {1730, FOCUS_LEFT, FOCUS_LEFT, 0},
        {1800, FOCUS_LEFT, FOCUS_NONE, 0},
        {1810, FOCUS_NONE, FOCUS_NONE, 0},
        {1820, FOCUS_LEFT, FOCUS_LEFT, 0},
    };
    HeldDirection hold = {FOCUS_NONE, 0, 0};
    for (const Step &s : steps) {
        EXPECT_EQ(step_held_direction(&hold, s.held, s.ms), s.expected) << "at " << s.ms;
        EXPECT_EQ(hold.repeats, s.repeats) << "at " << s.ms;
    }
}
