// The keyboard's focus over the backdrop's ten buttons, which a game
// controller moves too. One button holds the focus, Play at first; its mark
// shows from the first navigation key until the pointer takes over again.
// The focused button shows its pointer-over look, and its pressed look while
// Return, Space or the controller's A is held; letting go runs its action,
// as a click does.
#pragma once

#include <glib.h>

// A move of the focus. Tab and Shift+Tab go through the buttons in action
// order and wrap around; the arrows go to the nearest button on that side.
enum FocusMove {
    FOCUS_NONE = -1,
    FOCUS_LEFT,
    FOCUS_RIGHT,
    FOCUS_UP,
    FOCUS_DOWN,
    FOCUS_NEXT,
    FOCUS_PREVIOUS,
};

// The button whose focus mark shows, or -1 while the pointer has the looks.
int focused_button(void);
// The button that holds the focus, whether its mark shows or not.
int focus_holder(void);

// While the mark is hidden, any move shows it where the focus is, without
// moving it. A move resets a held press.
void move_focus(FocusMove move);

// Press and release of the focused button. A press while the mark is hidden
// only shows it; a press held down (key repeat) is one press.
void press_focused_button(void);
void release_focused_button(void);
// Lets go of a held press without running the action.
void cancel_focus_press(void);

// The pointer takes over: the mark goes, the looks follow the pointer.
void hide_focus(void);

// The backdrop's keys: Tab, Shift+Tab, the arrows, Return and Space, the
// keypad's too, without Ctrl or Alt. TRUE when the key was handled here.
gboolean focus_key_press(guint keyval, guint modifiers);
gboolean focus_key_release(guint keyval);

// The button that a move from button from reaches, or -1 when none lies
// that way. An arrow's candidates start beyond the focused button's edge on
// that side; the nearest is the one with the smallest gap that way plus
// twice the gap sideways (none where the two overlap), the first in action
// order on a tie.
int button_for_move(int from, FocusMove move);
