// The keyboard's focus over the backdrop's ten buttons, which a game
// controller moves too. One button holds the focus, Play at first; its mark
// shows from the first navigation key until the pointer takes over again.
// The focused button shows its pointer-over look, and its pressed look while
// Return, Space or the controller's A is held; letting go presses the
// button, as a click does.
//
// The focus draws nothing itself: it tells its listeners (the backdrop, its
// accessible object, the focused button's tooltip), which register here.
#pragma once

#include "core/focus_move.h"

#include <glib.h>

// What the focus tells those who show it. Each member may be null.
struct FocusListener {
    // Button index now shows look (a HotspotLook), with the focus mark
    // where focused_button() says.
    void (*show_look)(int index, int look);
    // The focus went to another button: focus_holder().
    void (*moved)(void);
    // The mark has come to rest on button index; -1: it rests nowhere (it
    // went, or the button is held down).
    void (*rests)(int index);
};

// Adds a listener, which must outlive the launcher; once is enough.
void listen_to_focus(const FocusListener *listener);

// The button whose focus mark shows, or -1 while the pointer has the looks.
int focused_button(void);
// The button that holds the focus, whether its mark shows or not.
int focus_holder(void);

// Whether a screen reader listens to the focus, which it has said already:
// installed by the app, asked at each move. Without one, nobody listens.
void set_screen_reader_query(bool (*listens)(void));

// While the mark is hidden, a move shows it where the focus is, without
// moving it, unless a screen reader listens: the player knows the focus
// from it already. A move resets a held press.
void move_focus(FocusMove move);

// Press and release of the focused button. A press shows the mark too, and
// the player knows where the focus is; a press held down (key repeat) is
// one press.
void press_focused_button(void);
void release_focused_button(void);
// Lets go of a held press without pressing the button.
void cancel_focus_press(void);

// The pointer takes over: the mark goes, the looks follow the pointer.
void hide_focus(void);

// The backdrop's keys: Tab, Shift+Tab, the arrows, Return and Space, the
// keypad's too, without Ctrl or Alt. TRUE when the key was handled here.
gboolean focus_key_press(guint keyval, guint modifiers);
gboolean focus_key_release(guint keyval);
