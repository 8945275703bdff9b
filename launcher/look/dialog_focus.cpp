// A dialog gets the focus from the window manager: it is transient for the
// window below it, it comes up only once that window is on the screen, and
// it carries the time of the player's action, since a window manager gives
// the focus to a new window only when nothing the player did since says
// otherwise. It asks once more when it is mapped, for the window managers
// that leave new windows unfocused.
//
// An answered dialog stays up until the next one has the focus, or until
// the launcher is back in its main loop: hidden at once, the window manager
// would hand the focus to the main window in between, and a screen reader
// would start reading it. A question asked again in the window that is
// still up is a new dialog to the reader as well.
#include "look/dialog_focus.h"
#include "look/widgets.h"

#include <gdk/gdkx.h>

// The windows a dialog comes up over, the topmost first.
static const char *const OWNERS[] = {"options_dlg", "MainWindow"};

// How long a window just shown may take to come up before a dialog is put
// over it all the same (a window manager that never maps it).
enum { OWNER_MAP_WAIT_MS = 2000 };

// The launcher's dialogs that may be answered at once: the options dialog,
// a question, a message, the on-screen keyboard.
enum { MAX_DISMISSED = 4 };

// A dialog's time of presenting, and whether its focus is followed yet.
static const char PRESENT_TIME_KEY[] = "tharnax-present-time";
static const char FOLLOWED_KEY[] = "tharnax-focus-followed";

static GtkWidget *dismissed[MAX_DISMISSED]; // answered, not yet hidden
static int dialogs_waiting;                 // waits for an answer under way
static guint hide_source;

/* The time of the player's last press or release, which led here. */
static guint32 player_action_time(void)
{
    guint32 event = gtk_get_current_event_time();
    guint32 press = gdk_x11_display_get_user_time(gdk_display_get_default());
    if (event == GDK_CURRENT_TIME)
        return press;
    return press != GDK_CURRENT_TIME && (gint32)(press - event) > 0 ? press : event;
}

static bool is_dismissed(GtkWidget *window)
{
    for (GtkWidget *dialog : dismissed)
        if (dialog == window)
            return true;
    return false;
}

/* The window a dialog belongs over: the options dialog while it is open,
 * else the main window while it shows, else none. */
static GtkWidget *owner_of(GtkWidget *dialog)
{
    for (const char *name : OWNERS) {
        GtkWidget *owner = find_widget(name);
        if (owner && owner != dialog && GTK_WIDGET_VISIBLE(owner) && !is_dismissed(owner))
            return owner;
    }
    return NULL;
}

static gboolean on_owner_wait_over(gpointer data)
{
    *(bool *)data = true;
    return FALSE;
}

/* Turns the main loop until the window manager has put a window just shown
 * on the screen. */
static void wait_until_mapped(GtkWidget *window)
{
    if (!window->window || !(gdk_window_get_state(window->window) & GDK_WINDOW_STATE_WITHDRAWN))
        return;
    bool over = false;
    guint timer = g_timeout_add(OWNER_MAP_WAIT_MS, on_owner_wait_over, &over);
    while (!over && (gdk_window_get_state(window->window) & GDK_WINDOW_STATE_WITHDRAWN))
        gtk_main_iteration();
    if (!over)
        g_source_remove(timer);
}

/* Tells a screen reader that a dialog still up was answered, or is asked
 * again, as if it went and came. */
static void tell_readers(GtkWidget *dialog, const char *signal)
{
    AtkObject *accessible = gtk_widget_get_accessible(dialog);
    if (g_signal_lookup(signal, G_OBJECT_TYPE(accessible)))
        g_signal_emit_by_name(accessible, signal);
}

/* Hides the dismissed dialogs but one (the one that has the focus now, or
 * none when the launcher is back), and gives the focus back to the window
 * below the dialog that had it. */
static void hide_dismissed(GtkWidget *except)
{
    for (GtkWidget *&dialog : dismissed) {
        if (!dialog || dialog == except)
            continue;
        GtkWidget *hidden = dialog;
        dialog = NULL;
        bool had_focus = gtk_window_is_active(GTK_WINDOW(hidden));
        gtk_widget_hide(hidden);
        GtkWidget *owner = had_focus && !except ? owner_of(hidden) : NULL;
        if (owner)
            gtk_window_present_with_time(GTK_WINDOW(owner), player_action_time());
    }
}

static gboolean on_dialog_focus_in(GtkWidget *dialog, GdkEventFocus *, gpointer)
{
    hide_dismissed(dialog);
    return FALSE;
}

/* The news of the mapping may come after the dialog was answered. */
static gboolean on_dialog_mapped(GtkWidget *dialog, GdkEvent *, gpointer)
{
    if (GTK_WIDGET_VISIBLE(dialog) && !is_dismissed(dialog) &&
        !gtk_window_is_active(GTK_WINDOW(dialog)))
        gtk_window_present_with_time(
            GTK_WINDOW(dialog),
            GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(dialog), PRESENT_TIME_KEY)));
    return FALSE;
}

/* Back in the main loop with no dialog waiting: the player is back in the
 * launcher's windows. */
static gboolean hide_when_back(gpointer)
{
    hide_source = 0;
    if (dialogs_waiting == 0)
        hide_dismissed(NULL);
    return FALSE;
}

void present_dialog(GtkWidget *dialog)
{
    for (GtkWidget *&answered : dismissed)
        if (answered == dialog) {
            answered = NULL; // still up: asked again
            tell_readers(dialog, "activate");
        }
    GtkWidget *owner = owner_of(dialog);
    if (owner)
        wait_until_mapped(owner);
    gtk_window_set_transient_for(GTK_WINDOW(dialog), owner ? GTK_WINDOW(owner) : NULL);
    if (!g_object_get_data(G_OBJECT(dialog), FOLLOWED_KEY)) {
        g_object_set_data(G_OBJECT(dialog), FOLLOWED_KEY, dialog);
        g_signal_connect(dialog, "map-event", G_CALLBACK(on_dialog_mapped), NULL);
        g_signal_connect(dialog, "focus-in-event", G_CALLBACK(on_dialog_focus_in), NULL);
    }
    guint32 time = player_action_time();
    g_object_set_data(G_OBJECT(dialog), PRESENT_TIME_KEY, GUINT_TO_POINTER(time));
    gtk_window_present_with_time(GTK_WINDOW(dialog), time);
}

void dismiss_dialog(GtkWidget *dialog)
{
    if (is_dismissed(dialog))
        return;
    GtkWidget **free_place = NULL;
    for (GtkWidget *&answered : dismissed)
        if (!answered && !free_place)
            free_place = &answered;
    if (!free_place) {
        gtk_widget_hide(dialog);
        return;
    }
    *free_place = dialog;
    tell_readers(dialog, "deactivate");
    // Before the events waiting: the player's next key is meant for the
    // window below.
    if (!hide_source)
        hide_source = g_idle_add_full(G_PRIORITY_HIGH, hide_when_back, NULL, NULL);
}

void wait_for_answer(GtkWidget *dialog, const int *done)
{
    dialogs_waiting++;
    present_dialog(dialog);
    while (!*done)
        gtk_main_iteration();
    dialogs_waiting--;
    dismiss_dialog(dialog);
}
