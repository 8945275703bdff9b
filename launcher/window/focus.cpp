// The focus over the backdrop's buttons: where it is, whether its mark
// shows, and a press held on it. The looks it gives are drawn by the
// backdrop, which asks focused_button() where the mark goes.
#include "window/focus.h"
#include "window/backdrop.h"
#include "app/actions.h"
#include "window/backdrop_accessible.h"
#include "window/focus_tooltip.h"

#include <gdk/gdkkeysyms.h>

static int focus_index; // Play until the player moves the focus
static bool mark_shown; // a navigation key or the controller came last
static bool press_held; // Return, Space or A is down on the focused button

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
    for (int i = 0; i < HOTSPOT_COUNT; i++) {
        int look = LOOK_NORMAL;
        if (i == focus_index)
            look = press_held ? LOOK_PRESSED : LOOK_POINTER_OVER;
        if (i == focus_index || hotspot_table[i].state != look)
            show_hotspot(i, look);
    }
    if (!press_held)
        rest_focus_tooltip(focus_index);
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

/* ---- the nearest button in a direction ---- */

struct Span {
    double low, high;
};

/* How far span b lies from span a: 0 when they overlap or touch. */
static double gap_between(Span a, Span b)
{
    if (b.low > a.high)
        return b.low - a.high;
    if (a.low > b.high)
        return a.low - b.high;
    return 0;
}

int button_for_move(int from, FocusMove move)
{
    if (from < 0 || from >= HOTSPOT_COUNT)
        return -1;
    if (move == FOCUS_NEXT)
        return (from + 1) % HOTSPOT_COUNT;
    if (move == FOCUS_PREVIOUS)
        return (from + HOTSPOT_COUNT - 1) % HOTSPOT_COUNT;
    const Hotspot &a = hotspot_table[from];
    int best = -1;
    double best_score = 0;
    for (int i = 0; i < HOTSPOT_COUNT; i++) {
        const Hotspot &b = hotspot_table[i];
        Span ax = {a.x, a.x + a.width}, ay = {a.y, a.y + a.height};
        Span bx = {b.x, b.x + b.width}, by = {b.y, b.y + b.height};
        double ahead, sideways;
        switch (move) {
        case FOCUS_LEFT: ahead = ax.low - bx.high, sideways = gap_between(ay, by); break;
        case FOCUS_RIGHT: ahead = bx.low - ax.high, sideways = gap_between(ay, by); break;
        case FOCUS_UP: ahead = ay.low - by.high, sideways = gap_between(ax, bx); break;
        case FOCUS_DOWN: ahead = by.low - ay.high, sideways = gap_between(ax, bx); break;
        default: return -1;
        }
        if (i == from || ahead < 0)
            continue;
        double score = ahead + 2 * sideways;
        if (best < 0 || score < best_score)
            best = i, best_score = score;
    }
    return best;
}

/* ---- moves and presses ---- */

void move_focus(FocusMove move)
{
    if (!pixmaps_loaded || show_mark())
        return;
    int to = button_for_move(focus_index, move);
    if (to < 0)
        return;
    int from = focus_index;
    focus_index = to;
    press_held = false;
    backdrop_accessible_focus_moved();
    show_hotspot(from, LOOK_NORMAL); // without its mark
    show_focus_looks();
}

void press_focused_button(void)
{
    if (!pixmaps_loaded || show_mark() || press_held)
        return;
    press_held = true;
    hide_focus_tooltip();
    show_hotspot(focus_index, LOOK_PRESSED);
}

/* As a click: the button looks pointed at again, then its action runs. */
void release_focused_button(void)
{
    if (!mark_shown || !press_held)
        return;
    press_held = false;
    show_hotspot(focus_index, LOOK_POINTER_OVER);
    run_action((unsigned int)focus_index);
}

void cancel_focus_press(void)
{
    if (!mark_shown || !press_held)
        return;
    press_held = false;
    show_hotspot(focus_index, LOOK_POINTER_OVER);
}

void hide_focus(void)
{
    if (!mark_shown)
        return;
    mark_shown = false;
    press_held = false;
    hide_focus_tooltip();
    // Its look stays until the pointer's hit test gives it another.
    show_hotspot(focus_index, hotspot_table[focus_index].state);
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
