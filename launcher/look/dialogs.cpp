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

// Room beside a message's text that the window takes: its frame and borders.
enum { MESSAGE_FRAME_ALLOWANCE = 16 };

enum { MAX_DIALOG_LISTENERS = 4 };

static int msgbox_done;
static int yesno_done;
static int yesno_answer;
static void (*dialog_shown_hook)(void);
static void (*dialog_listeners[MAX_DIALOG_LISTENERS])(void);
static int dialog_listener_count;

/* ---- every dialog fits the screen ---- */

struct DialogToFit {
    GtkWidget *dialog;
    void (*lay_out)(GtkWidget *dialog);
};

static void dialog_size_at(int hundredths, int *width, int *height, void *data)
{
    const DialogToFit *fit = (const DialogToFit *)data;
    set_dialog_scale(fit->dialog, hundredths);
    if (fit->lay_out)
        fit->lay_out(fit->dialog);
    GtkRequisition size;
    gtk_widget_size_request(fit->dialog, &size);
    *width = size.width;
    *height = size.height;
}

// What a dialog was last fitted to, and how: a dialog shown again as it was,
// on the same screen, keeps its scale without being measured at others.
struct LastFit {
    int area_width, area_height, wanted;
    int scale, width, height;
};

int fit_dialog_quietly(GtkWidget *dialog, void (*lay_out)(GtkWidget *dialog))
{
    static const char LAST_FIT_KEY[] = "tharnax-last-fit";
    GdkRectangle area = screen_work_area();
    DialogToFit fit = {dialog, lay_out};
    int wanted = launcher_scale(), width, height;
    auto *last = (LastFit *)g_object_get_data(G_OBJECT(dialog), LAST_FIT_KEY);
    if (last && last->area_width == area.width && last->area_height == area.height &&
        last->wanted == wanted && last->scale == dialog_scale(dialog)) {
        dialog_size_at(last->scale, &width, &height, &fit);
        if (width == last->width && height == last->height)
            return last->scale;
    }
    int fitting = largest_fitting_scale(wanted, area.width, area.height, dialog_size_at, &fit);
    dialog_size_at(fitting, &width, &height, &fit); // the last one measured may be another
    if (!last) {
        last = g_new0(LastFit, 1);
        g_object_set_data_full(G_OBJECT(dialog), LAST_FIT_KEY, last, g_free);
    }
    *last = {area.width, area.height, wanted, fitting, width, height};
    return fitting;
}

void tell_dialog_scale(GtkWidget *dialog)
{
    // Once for each scale a dialog is lowered to, as for the main window.
    static const char TOLD_KEY[] = "tharnax-scale-told";
    int now = dialog_scale(dialog);
    int told = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), TOLD_KEY));
    if (now >= launcher_scale() || now == told)
        return;
    g_object_set_data(G_OBJECT(dialog), TOLD_KEY, GINT_TO_POINTER(now));
    GdkRectangle area = screen_work_area();
    char wanted_text[16], fits_text[16];
    format_scale(wanted_text, sizeof wanted_text, launcher_scale());
    format_scale(fits_text, sizeof fits_text, now);
    const char *title = gtk_window_get_title(GTK_WINDOW(dialog));
    fprintf(stderr,
            _("tharnaxlaunch: at a scale of %s the window \"%s\" does not fit the screen's work "
              "area of %dx%d; using %s\n"),
            wanted_text, title ? title : "", area.width, area.height, fits_text);
}

/* A dialog asked again while it is still up (the next question or message
 * comes before the last one is hidden) is placed only when first shown; one
 * that grows keeps its centre and stays on the screen. */
static void keep_on_screen(GtkWidget *dialog)
{
    if (!GTK_WIDGET_MAPPED(dialog))
        return;
    GtkRequisition wanted;
    gtk_widget_size_request(dialog, &wanted);
    gint x, y, width, height;
    gtk_window_get_position(GTK_WINDOW(dialog), &x, &y);
    gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
    GdkRectangle area = screen_work_area();
    x = CLAMP(x + (width - wanted.width) / 2, area.x, area.x + area.width - wanted.width);
    y = CLAMP(y + (height - wanted.height) / 2, area.y, area.y + area.height - wanted.height);
    gtk_window_move(GTK_WINDOW(dialog), MAX(x, area.x), MAX(y, area.y));
}

void fit_dialog(GtkWidget *dialog, void (*lay_out)(GtkWidget *dialog))
{
    fit_dialog_quietly(dialog, lay_out);
    tell_dialog_scale(dialog);
    keep_on_screen(dialog);
}

/* ---- the message box and the question ---- */

// The text of a message whose lines stay lines, while it shows.
static const char *message_lines;

/* A message whose lines stay lines is as wide as its longest line at the
 * box's font, within the screen's width less the window's borders and the
 * label's own padding; longer lines wrap. */
static void lay_out_lines(GtkWidget *box)
{
    GtkWidget *label = _widget("ok_msgbox_label");
    PangoLayout *layout = gtk_widget_create_pango_layout(label, message_lines);
    int text_width, text_height;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    g_object_unref(layout);
    gint xpad, ypad, width, height;
    gtk_misc_get_padding(GTK_MISC(label), &xpad, &ypad);
    gtk_widget_get_size_request(label, &width, &height);
    int room = screen_work_area().width - 2 * (int)gtk_container_get_border_width(GTK_CONTAINER(box)) -
               2 * xpad - length_at_scale(MESSAGE_FRAME_ALLOWANCE, dialog_scale(box));
    int wanted = text_width < room ? text_width : room;
    gtk_widget_set_size_request(label, wanted + 2 * xpad, height);
}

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
    fit_dialog(box, message_lines ? lay_out_lines : NULL);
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
    fit_dialog(dialog, NULL);
    yesno_done = 0;
    wait_for_answer(dialog, &yesno_done);
    return yesno_answer;
}

void do_message_box_of_lines(const char *text)
{
    GtkWidget *label = _widget("ok_msgbox_label");
    GtkJustification justify = gtk_label_get_justify(GTK_LABEL(label));
    gint width, height;
    gtk_widget_get_size_request(label, &width, &height);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_LEFT);
    message_lines = text;
    do_message_box(text);
    message_lines = NULL;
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

bool dialog_open(void)
{
    for (const char *name : DIALOGS) {
        GtkWidget *dialog = find_widget(name);
        if (dialog && GTK_WIDGET_VISIBLE(dialog))
            return true;
    }
    return false;
}

void listen_to_dialogs(void (*opened_or_closed)(void))
{
    if (dialog_listener_count < MAX_DIALOG_LISTENERS)
        dialog_listeners[dialog_listener_count++] = opened_or_closed;
}

static void tell_dialog_listeners(void)
{
    for (int i = 0; i < dialog_listener_count; i++)
        dialog_listeners[i]();
}

static void on_dialog_shown(GtkWidget *, gpointer)
{
    if (dialog_shown_hook)
        dialog_shown_hook();
    tell_dialog_listeners();
}

static void on_dialog_hidden(GtkWidget *, gpointer)
{
    tell_dialog_listeners();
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
             scaled_length(DIALOG_FOCUS_LINE_WIDTH), scaled_length(DIALOG_FOCUS_PADDING));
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
        g_signal_connect(dialog, "hide", G_CALLBACK(on_dialog_hidden), NULL);
        set_dialog_scale(dialog, launcher_scale());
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
