// A move of the focus, from a key, a game controller's D-pad or its stick:
// over the backdrop's buttons, in a dialog, on the on-screen keyboard.
#pragma once

// Tab and Shift+Tab go through the buttons in the table's order and wrap
// around; the arrows go to the nearest button on that side.
enum FocusMove {
    FOCUS_NONE = -1,
    FOCUS_LEFT,
    FOCUS_RIGHT,
    FOCUS_UP,
    FOCUS_DOWN,
    FOCUS_NEXT,
    FOCUS_PREVIOUS,
};
