// What a game controller does in the launcher's windows. It works in the
// window that waits for the player: the message box or the question while
// one shows, else the options dialog while it is open, else the main window
// while that shows.
//
// In the main window it moves the buttons' focus (focus.h) and presses the
// focused button. In a dialog, up and down move the toolkit's focus as Tab
// and Shift+Tab do, passing over text fields; left and right change a
// focused spin button's value or a radio pair's choice, and otherwise move
// the focus sideways; the press activates the focused widget as Return
// does; back closes the dialog with its default answer.
#pragma once

#include "focus.h"

// A move up, down, left or right. repeats counts the moves of the same hold
// before this one: a spin button held on speeds up to its page step.
void navigate(FocusMove move, int repeats);
// The controller's A, pressed and released.
void navigate_press(void);
void navigate_release(void);
// The controller's B: OK for the message box, No for the question, Cancel
// for the options dialog; nothing in the main window.
void navigate_back(void);
// A press given up (the controller went away): nothing runs.
void navigate_cancel(void);

// Moves of one hold after which a spin button goes by its page step.
const int SPIN_SPEED_UP_AFTER = 10;
