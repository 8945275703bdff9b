// The two player dialogs. The dialogs wait by turning
// the main loop one iteration at a time until their handler says they are
// done, so the backdrop keeps animating behind them.
//
// Every dialog behaves as desktop dialogs do: it is modal (the main window
// takes no keys, clicks or controller input while one is open), Escape
// closes it with its default answer, a question opens on No each time, and
// the focused widget shows a clear, solid focus line at every scale.
#include "look/dialogs.h"
#include "core/i18n.h"
#include "look/dialog_focus.h"
#include "look/scale.h"
#include "look/widgets.h"

#include <gdk/gdkkeysyms.h>
#include <stdio.h>

// The launcher's dialog windows.
static const char *const DIALOGS[] = {"ok_msgbox", "yesno_dlg", "options_dlg"};

// The focus line at 1, in pixels: solid, and around text fields as well.
enum { FOCUS_LINE_WIDTH = 2, FOCUS_PADDING = 1 };

// Room beside a message's text that the window takes: its frame and borders.
enum { MESSAGE_FRAME_ALLOWANCE = 16 };

static int msgbox_done;
static int yesno_done;
static int yesno_answer;
static void (*dialog_shown_hook)(void);

void do_message_box(const char *text)
{
    GtkWidget *box = find_widget("ok_msgbox");
    if (!box) {
        g_log(NULL, G_LOG_LEVEL_WARNING, _("MESSAGE BOX NOT READY. HERE'S THE MESSAGE:\n   \"%s\"\n"),
              text);
        return;
    }
    gtk_label_set_text(GTK_LABEL(_widget("ok_msgbox_label")), text);
    GtkWidget *ok = _widget("ok_msgbox_button");
    gtk_widget_grab_focus(ok);
    msgbox_done = 0;
    wait_for_answer(box, &msgbox_done);
}

int ask_yes_no(const char *text)
{
    GtkWidget *label = _widget("yesno_label");
    GtkWidget *dialog = _widget("yesno_dlg");
    GtkWidget *no = _widget("yesno_no_button");
    gtk_label_set_text(GTK_LABEL(label), text);
    // Whatever had the focus the last time: an accidental Return answers no.
    gtk_widget_grab_focus(no);
    gtk_widget_grab_default(no);
    yesno_done = 0;
    wait_for_answer(dialog, &yesno_done);
    return yesno_answer;
}

void do_message_box_of_lines(const char *text)
{
    GtkWidget *label = _widget("ok_msgbox_label");
    GtkWidget *box = _widget("ok_msgbox");
    GtkJustification justify = gtk_label_get_justify(GTK_LABEL(label));
    gint width, height;
    gtk_widget_get_size_request(label, &width, &height);

    // The longest line at the dialog's font, within the screen's width less
    // the window's borders and the label's own padding.
    PangoLayout *layout = gtk_widget_create_pango_layout(label, text);
    int text_width, text_height;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    g_object_unref(layout);
    gint xpad, ypad;
    gtk_misc_get_padding(GTK_MISC(label), &xpad, &ypad);
    int room = screen_work_area().width - 2 * (int)gtk_container_get_border_width(GTK_CONTAINER(box)) -
               2 * xpad - scaled_length(MESSAGE_FRAME_ALLOWANCE);
    int wanted = text_width < room ? text_width : room;
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_LEFT);
    gtk_widget_set_size_request(label, wanted + 2 * xpad, height);
    do_message_box(text);
    gtk_label_set_justify(GTK_LABEL(label), justify);
    gtk_widget_set_size_request(label, width, height);
}

/* ---- how the dialogs behave ---- */

void close_dialog_with_default(GtkWidget *dialog)
{
    if (!dialog->window)
        return;
    // As the window manager's close: each dialog's handler gives its
    // default answer and keeps the window.
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

static gboolean close_on_escape(GtkWidget *dialog, GdkEventKey *event, gpointer)
{
    if (event->keyval != GDK_Escape || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
        return FALSE;
    close_dialog_with_default(dialog);
    return TRUE;
}

/* GTK+ hands the keys of a window under a modal dialog to the dialog; they
 * were meant for the window below, so they go nowhere. */
static gint keep_keys_out_of_other_windows(GtkWidget *, GdkEventKey *event, gpointer)
{
    GtkWidget *grab = gtk_grab_get_current();
    if (!grab || !event->window)
        return FALSE;
    GtkWidget *dialog = gtk_widget_get_toplevel(grab);
    return dialog->window && gdk_window_get_toplevel(event->window) != dialog->window;
}

void set_dialog_shown_hook(void (*hook)(void))
{
    dialog_shown_hook = hook;
}

static void on_dialog_shown(GtkWidget *, gpointer)
{
    if (dialog_shown_hook)
        dialog_shown_hook();
}

void init_dialog_style(void)
{
    char rc[512];
    snprintf(rc, sizeof rc,
             "style \"tharnax-focus\" {\n"
             "  GtkWidget::focus-line-width = %d\n"
             "  GtkWidget::focus-line-pattern = \"\"\n"
             "  GtkWidget::focus-padding = %d\n"
             "}\n"
             "style \"tharnax-field-focus\" {\n"
             "  GtkWidget::interior-focus = 0\n"
             "}\n"
             "class \"GtkWidget\" style : highest \"tharnax-focus\"\n"
             "class \"GtkEntry\" style : highest \"tharnax-field-focus\"\n",
             scaled_length(FOCUS_LINE_WIDTH), scaled_length(FOCUS_PADDING));
    gtk_rc_parse_string(rc);
}

void prepare_dialogs(void)
{
    // Each is transient for the window it comes up over (dialog_focus.cpp).
    for (const char *name : DIALOGS) {
        GtkWidget *dialog = find_widget(name);
        if (!dialog || !GTK_IS_WINDOW(dialog))
            continue;
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        g_signal_connect(dialog, "key-press-event", G_CALLBACK(close_on_escape), NULL);
        g_signal_connect(dialog, "show", G_CALLBACK(on_dialog_shown), NULL);
        scale_dialog_margins(dialog);
    }
    static bool snooping;
    if (!snooping)
        gtk_key_snooper_install(keep_keys_out_of_other_windows, NULL);
    snooping = true;
}

extern "C" {

void on_ok_msgbox_button_clicked(GtkButton *, gpointer)
{
    msgbox_done = 1;
}

gboolean on_ok_msgbox_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    msgbox_done = 1;
    return TRUE; // keep the window for the next message
}

void on_yesno_yes_button_clicked(GtkButton *, gpointer)
{
    yesno_answer = 1;
    yesno_done = 1;
}

void on_yesno_no_button_clicked(GtkButton *, gpointer)
{
    yesno_answer = 0;
    yesno_done = 1;
}

gboolean on_yesno_dlg_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    yesno_answer = 0;
    yesno_done = 1;
    return TRUE;
}
}
