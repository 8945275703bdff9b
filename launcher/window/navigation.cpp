// The controller's moves and presses, routed to the window that takes them.
#include "window/navigation.h"
#include "core/buttons.h"
#include "look/dialogs.h"
#include "look/widgets.h"
#include "options/onscreen_keyboard.h"
#include "window/focus.h"
#include "window/hotspots.h"

static GtkWidget *shown_window(const char *name)
{
    GtkWidget *window = find_widget(name);
    return window && GTK_WIDGET_VISIBLE(window) ? window : NULL;
}

/* The dialog that takes the controller, or NULL for the main window. The
 * message box and the question wait for an answer; the on-screen keyboard
 * for its text; the options dialog is left open at will. */
static GtkWidget *controlled_dialog(void)
{
    static const char *const questions[] = {"ok_msgbox", "yesno_dlg"};
    for (const char *name : questions)
        if (GtkWidget *dialog = shown_window(name))
            return dialog;
    if (GtkWidget *keyboard = shown_onscreen_keyboard())
        return keyboard;
    return shown_window("options_dlg");
}

static bool main_window_shown(void)
{
    return shown_window("MainWindow") != NULL;
}

/* A field for typing, which the on-screen keyboard fills: an entry, but
 * not a spin button, which is one too. */
static bool is_text_field(GtkWidget *widget)
{
    return widget && GTK_IS_ENTRY(widget) && !GTK_IS_SPIN_BUTTON(widget);
}

/* Moves the dialog's focus as the keys do. */
static void move_dialog_focus(GtkWidget *dialog, GtkDirectionType direction)
{
    g_signal_emit_by_name(GTK_WINDOW(dialog), "move-focus", direction);
}

static void navigate_dialog(GtkWidget *dialog, FocusMove move, int repeats)
{
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    bool sideways = move == FOCUS_LEFT || move == FOCUS_RIGHT;
    if (sideways && focus && GTK_IS_SPIN_BUTTON(focus)) {
        bool fast = repeats >= SPIN_SPEED_UP_AFTER;
        GtkSpinType step = move == FOCUS_RIGHT
                               ? (fast ? GTK_SPIN_PAGE_FORWARD : GTK_SPIN_STEP_FORWARD)
                               : (fast ? GTK_SPIN_PAGE_BACKWARD : GTK_SPIN_STEP_BACKWARD);
        gtk_spin_button_spin(GTK_SPIN_BUTTON(focus), step, 0);
        return;
    }
    // Sideways on a radio button picks its neighbour, as the arrow keys do.
    switch (move) {
    case FOCUS_UP: move_dialog_focus(dialog, GTK_DIR_TAB_BACKWARD); break;
    case FOCUS_DOWN: move_dialog_focus(dialog, GTK_DIR_TAB_FORWARD); break;
    case FOCUS_LEFT: move_dialog_focus(dialog, GTK_DIR_LEFT); break;
    case FOCUS_RIGHT: move_dialog_focus(dialog, GTK_DIR_RIGHT); break;
    default: break;
    }
}

void navigate(FocusMove move, int repeats)
{
    GtkWidget *dialog = controlled_dialog();
    if (dialog && dialog == shown_onscreen_keyboard())
        onscreen_keyboard_move(move);
    else if (dialog)
        navigate_dialog(dialog, move, repeats);
    else if (main_window_shown())
        move_focus(move);
}

void navigate_press(void)
{
    GtkWidget *dialog = controlled_dialog();
    if (dialog && dialog == shown_onscreen_keyboard()) {
        onscreen_keyboard_press();
    } else if (dialog) {
        GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        if (is_text_field(focus) && dialog == shown_window("options_dlg"))
            open_onscreen_keyboard(focus);
        else if (focus && !is_text_field(focus))
            gtk_widget_activate(focus); // as Return: clicks a button, toggles a switch
    } else if (main_window_shown()) {
        press_focused_button();
    }
}

void navigate_release(void)
{
    if (!controlled_dialog() && main_window_shown())
        release_focused_button();
}

/* Closing a dialog is its default answer; each keeps its window. */
void navigate_back(void)
{
    GtkWidget *dialog = controlled_dialog();
    if (dialog)
        close_dialog_with_default(dialog);
}

void navigate_cancel(void)
{
    cancel_focus_press();
}

/* Start: plays from the main window, as A on Play does; presses the options
 * dialog's OK; keeps the on-screen keyboard's text. */
void navigate_start(void)
{
    GtkWidget *dialog = controlled_dialog();
    if (dialog && dialog == shown_onscreen_keyboard()) {
        onscreen_keyboard_keep();
    } else if (dialog && dialog == shown_window("options_dlg")) {
        gtk_button_clicked(GTK_BUTTON(_widget("opts_ok")));
    } else if (!dialog && main_window_shown()) {
        cancel_focus_press();
        press_button(START_BUTTON);
    }
}

/* Back (Select): opens Setup from the main window. */
void navigate_select(void)
{
    if (!controlled_dialog() && main_window_shown()) {
        cancel_focus_press();
        press_button(BACK_BUTTON);
    }
}

void navigate_delete(void)
{
    if (controlled_dialog() && controlled_dialog() == shown_onscreen_keyboard())
        onscreen_keyboard_delete();
}

void navigate_space(void)
{
    if (controlled_dialog() && controlled_dialog() == shown_onscreen_keyboard())
        onscreen_keyboard_space();
}
