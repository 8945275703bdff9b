// What a game controller does in the launcher's windows. It works in the
// window that waits for the player: the message box or the question while
// one shows, else the options dialog while it is open, else the main window
// while that shows.
//
// In the main window it moves the buttons' focus (focus.h) and presses the
// focused button; Start and Back press the buttons the table names for them
// (Play, Setup). In a dialog, up and
// down move the toolkit's focus as Tab and Shift+Tab do; left and right
// change a focused spin button's value or a radio pair's choice, and
// otherwise move the focus sideways; the press activates the focused widget
// as Return does, and opens the on-screen keyboard on a text field
// (onscreen_keyboard.h), which then takes the controller; back closes the
// dialog with its default answer; Start presses the options dialog's OK.
#pragma once

#include "core/focus_move.h"

// A move up, down, left or right. repeats counts the moves of the same hold
// before this one: a spin button held on speeds up to its page step.
void navigate(FocusMove move, int repeats);
// The controller's A, pressed and released.
void navigate_press(void);
void navigate_release(void);
// The controller's B: OK for the message box, No for the question, Cancel
// for the options dialog, the old text for the on-screen keyboard; nothing
// in the main window.
void navigate_back(void);
// A press given up (the controller went away): nothing runs.
void navigate_cancel(void);
// The controller's Start and Back (Select, View) buttons.
void navigate_start(void);
void navigate_select(void);
// The controller's X and Y: on the on-screen keyboard, delete and space.
void navigate_delete(void);
void navigate_space(void);

// Moves of one hold after which a spin button goes by its page step.
const int SPIN_SPEED_UP_AFTER = 10;
