// The widget lookup and the two player dialogs. The dialogs wait by turning
// the main loop one iteration at a time until their handler says they are
// done, so the backdrop keeps animating behind them.
#include "dialogs.h"
#include "exit_status.h"
#include "launcher.h"

#include <stdio.h>
#include <stdlib.h>

static int msgbox_done;
static int yesno_done;
static int yesno_answer;

GtkWidget *_widget(const char *name)
{
    GtkWidget *widget = glade_xml_get_widget(xml_obj, name);
    if (!widget) {
        fprintf(stderr, "Widget [%s] not found!\n", name);
        exit(EXIT_WIDGET_MISSING);
    }
    return widget;
}

void do_message_box(const char *text)
{
    GtkWidget *box = xml_obj ? glade_xml_get_widget(xml_obj, "ok_msgbox") : NULL;
    if (!box) {
        g_log(NULL, G_LOG_LEVEL_WARNING, "MESSAGE BOX NOT READY. HERE'S THE MESSAGE:\n   \"%s\"\n",
              text);
        return;
    }
    gtk_label_set_text(GTK_LABEL(_widget("ok_msgbox_label")), text);
    GtkWidget *ok = _widget("ok_msgbox_button");
    gtk_widget_show(box);
    gtk_widget_grab_focus(ok);
    msgbox_done = 0;
    while (!msgbox_done)
        gtk_main_iteration();
    gtk_widget_hide(box);
}

int ask_yes_no(const char *text)
{
    GtkWidget *label = _widget("yesno_label");
    GtkWidget *dialog = _widget("yesno_dlg");
    gtk_label_set_text(GTK_LABEL(label), text);
    gtk_widget_show(dialog);
    yesno_done = 0;
    while (!yesno_done)
        gtk_main_iteration();
    gtk_widget_hide(dialog);
    return yesno_answer;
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
