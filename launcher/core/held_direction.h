// A direction held on a game controller (the D-pad, or the left stick out of
// its dead zone) turned into focus moves the way a held arrow key repeats:
// one move at once, the next after a pause, then steadily. Plain logic,
// clocked by the caller.
#pragma once

#include "core/focus_move.h"

// A stick's axis runs from -32768 to 32767, negative to the left and up.
// It points a way once it is pushed beyond 40 % of full deflection and
// keeps pointing there until it comes back within 30 %, so that a stick
// resting near the edge of the dead zone does not flicker.
const int STICK_ENGAGE = 13107; // 40 %
const int STICK_RELEASE = 9830; // 30 %

// The repeat of a held arrow key: the first repeat after 400 ms, then one
// every 120 ms.
const long REPEAT_DELAY_MS = 400;
const long REPEAT_INTERVAL_MS = 120;

// The way the stick at (x, y) points, given the way it pointed before
// (FOCUS_NONE if none): along the axis pushed further; one of FOCUS_LEFT,
// FOCUS_RIGHT, FOCUS_UP, FOCUS_DOWN or FOCUS_NONE.
FocusMove stick_direction(int x, int y, FocusMove before);

struct HeldDirection {
    FocusMove held; // the direction held, FOCUS_NONE when none is
    long next_ms;   // when it repeats next
    int repeats;    // moves since the first one of this hold
};

// Tells the hold what is held now (FOCUS_NONE for nothing) and when, in
// milliseconds of a monotonic clock. Returns the move to make now, or
// FOCUS_NONE: a newly held direction moves at once, a direction held on
// repeats when its time has come. After a move, repeats counts the moves of
// this hold before it (0 for the first).
FocusMove step_held_direction(HeldDirection *hold, FocusMove held, long now_ms);
