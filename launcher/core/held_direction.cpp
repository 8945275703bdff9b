#include "core/held_direction.h"

#include <stdlib.h>

FocusMove stick_direction(int x, int y, FocusMove before)
{
    // A way once taken holds until the stick comes back within the release
    // line on that axis, or is pushed further along the other one.
    int along_before = 0;
    switch (before) {
    case FOCUS_LEFT: along_before = -x; break;
    case FOCUS_RIGHT: along_before = x; break;
    case FOCUS_UP: along_before = -y; break;
    case FOCUS_DOWN: along_before = y; break;
    default: break;
    }
    int ax = abs(x), ay = abs(y);
    int further = ax >= ay ? ax : ay;
    if (along_before > STICK_RELEASE && along_before >= further)
        return before;
    if (further <= STICK_ENGAGE)
        return along_before > STICK_RELEASE ? before : FOCUS_NONE;
    if (ax >= ay)
        return x < 0 ? FOCUS_LEFT : FOCUS_RIGHT;
    return y < 0 ? FOCUS_UP : FOCUS_DOWN;
}

FocusMove step_held_direction(HeldDirection *hold, FocusMove held, long now_ms)
{
    if (held == FOCUS_NONE) {
        hold->held = FOCUS_NONE;
        return FOCUS_NONE;
    }
    if (held != hold->held) {
        hold->held = held;
        hold->repeats = 0;
        hold->next_ms = now_ms + REPEAT_DELAY_MS;
        return held;
    }
    if (now_ms < hold->next_ms)
        return FOCUS_NONE;
    hold->repeats++;
    // Steady from here, without a burst to catch up after a stall.
    hold->next_ms += REPEAT_INTERVAL_MS;
    if (hold->next_ms <= now_ms)
        hold->next_ms = now_ms + REPEAT_INTERVAL_MS;
    return held;
}
