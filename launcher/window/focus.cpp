// The focus over the backdrop's buttons: where it is, whether its mark
// shows, and a press held on it. The looks it gives are drawn by the
// backdrop, which asks focused_button() where the mark goes; the nearest
// button in a direction comes from the buttons' table (button_moves.h).
#include "window/focus.h"
#include "core/button_moves.h"
#include "window/hotspots.h"

#include <gdk/gdkkeysyms.h>

enum { MAX_FOCUS_LISTENERS = 4 };

static int focus_index; // Play until the player moves the focus
static bool mark_shown; // a navigation key or the controller came last
static bool press_held; // Return, Space or A is down on the focused button

static const FocusListener *listeners[MAX_FOCUS_LISTENERS];
static int listener_count;
static bool (*screen_reader_listens)(void);

void listen_to_focus(const FocusListener *listener)
{
    for (int i = 0; i < listener_count; i++)
        if (listeners[i] == listener)
            return;
    if (listener_count < MAX_FOCUS_LISTENERS)
        listeners[listener_count++] = listener;
}

static void show_look(int index, int look)
{
    for (int i = 0; i < listener_count; i++)
        if (listeners[i]->show_look)
            listeners[i]->show_look(index, look);
}

static void tell_moved(void)
{
    for (int i = 0; i < listener_count; i++)
        if (listeners[i]->moved)
            listeners[i]->moved();
}

static void tell_rests(int index)
{
    for (int i = 0; i < listener_count; i++)
        if (listeners[i]->rests)
            listeners[i]->rests(index);
}

void set_screen_reader_query(bool (*listens)(void))
{
    screen_reader_listens = listens;
}

int focused_button(void)
{
    return mark_shown ? focus_index : -1;
}

int focus_holder(void)
{
    return focus_index;
}

/* The focused button looks pointed at, or pressed while held; the others
 * look normal, whatever the idle pointer rests on. Redraws the focused
 * button even when its look stays, for its mark. */
static void show_focus_looks(void)
{
    for (int i = 0; i < BUTTON_COUNT; i++) {
        int look = LOOK_NORMAL;
        if (i == focus_index)
            look = press_held ? LOOK_PRESSED : LOOK_POINTER_OVER;
        if (i == focus_index || hotspot_table[i].state != look)
            show_look(i, look);
    }
    if (!press_held)
        tell_rests(focus_index);
}

/* Shows the mark where the focus is; false when it showed already. */
static bool show_mark(void)
{
    if (mark_shown)
        return false;
    mark_shown = true;
    press_held = false;
    show_focus_looks();
    return true;
}

/* ---- moves and presses ---- */

void move_focus(FocusMove move)
{
    if (!pixmaps_loaded)
        return;
    // A reader has said where the focus is: the first move moves it.
    if (show_mark() && !(screen_reader_listens && screen_reader_listens()))
        return;
    int to = button_for_move(focus_index, move);
    if (to < 0)
        return;
    int from = focus_index;
    focus_index = to;
    press_held = false;
    tell_moved();
    show_look(from, LOOK_NORMAL); // without its mark
    show_focus_looks();
}

void press_focused_button(void)
{
    if (!pixmaps_loaded || press_held)
        return;
    show_mark();
    press_held = true;
    tell_rests(-1);
    show_look(focus_index, LOOK_PRESSED);
}

/* As a click: the button looks pointed at again, then it is pressed. */
void release_focused_button(void)
{
    if (!mark_shown || !press_held)
        return;
    press_held = false;
    show_look(focus_index, LOOK_POINTER_OVER);
    press_button(focus_index);
}

void cancel_focus_press(void)
{
    if (!mark_shown || !press_held)
        return;
    press_held = false;
    show_look(focus_index, LOOK_POINTER_OVER);
}

void hide_focus(void)
{
    if (!mark_shown)
        return;
    mark_shown = false;
    press_held = false;
    tell_rests(-1);
    // Its look stays until the pointer's hit test gives it another.
    show_look(focus_index, hotspot_table[focus_index].state);
}

/* ---- keys ---- */

static bool is_press_key(guint keyval)
{
    switch (keyval) {
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
    case GDK_space:
    case GDK_KP_Space: return true;
    default: return false;
    }
}

static FocusMove move_for_key(guint keyval, guint modifiers)
{
    switch (keyval) {
    case GDK_Tab:
    case GDK_KP_Tab: return (modifiers & GDK_SHIFT_MASK) ? FOCUS_PREVIOUS : FOCUS_NEXT;
    case GDK_ISO_Left_Tab: return FOCUS_PREVIOUS; // Shift+Tab on most keyboards
    case GDK_Left:
    case GDK_KP_Left: return FOCUS_LEFT;
    case GDK_Right:
    case GDK_KP_Right: return FOCUS_RIGHT;
    case GDK_Up:
    case GDK_KP_Up: return FOCUS_UP;
    case GDK_Down:
    case GDK_KP_Down: return FOCUS_DOWN;
    default: return FOCUS_NONE;
    }
}

gboolean focus_key_press(guint keyval, guint modifiers)
{
    // Ctrl and Alt combinations stay the toolkit's and the desktop's.
    if (modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    if (is_press_key(keyval)) {
        press_focused_button();
        return TRUE;
    }
    FocusMove move = move_for_key(keyval, modifiers);
    if (move == FOCUS_NONE)
        return FALSE;
    move_focus(move);
    return TRUE;
}

gboolean focus_key_release(guint keyval)
{
    if (!is_press_key(keyval))
        return FALSE;
    release_focused_button();
    return TRUE;
}
