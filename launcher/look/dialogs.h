// The player's two dialogs, and how every dialog of the launcher behaves.
#pragma once

#include <gtk/gtk.h>

void do_message_box(const char *text);
int ask_yes_no(const char *text); // 1 for yes, 0 for no or a closed window
// A message whose lines stay lines (the game's output): aligned left, the
// box as wide as its longest line needs, within the screen.
void do_message_box_of_lines(const char *text);
// Fits a dialog (a window of the launcher's other than the main one) to
// the work area of the monitor before it shows: at the launcher's scale
// where it fits, else at the largest that does, never below 1. lay_out,
// when given, lays the dialog's contents out again at each scale tried (a
// wrap width). fit_dialog also says on standard error, in one line, when
// the dialog is drawn smaller than the launcher's scale; the quiet one
// returns the scale, and tell_dialog_scale says it afterwards.
void fit_dialog(GtkWidget *dialog, void (*lay_out)(GtkWidget *dialog));
int fit_dialog_quietly(GtkWidget *dialog, void (*lay_out)(GtkWidget *dialog));
void tell_dialog_scale(GtkWidget *dialog);
// Closes a dialog with its default answer: OK, No, Cancel.
void close_dialog_with_default(GtkWidget *dialog);
// The dialogs' focus line, before the interface is built; their modality,
// Escape and margins at the scale, once it is built.
void init_dialog_style(void);
void prepare_dialogs(void);
// Called whenever one of the dialogs is shown (the launcher hides the focused
// button's tooltip then).
void set_dialog_shown_hook(void (*hook)(void));
// Whether one of the dialogs is open: the main window waits for it, and
// none of its buttons can be pressed meanwhile, however they are reached.
bool dialog_open(void);
// Adds a listener told whenever a dialog opens or closes; it must outlive
// the launcher.
void listen_to_dialogs(void (*opened_or_closed)(void));

extern "C" {
// The interface description's handlers of the message box and the question.
void on_ok_msgbox_button_clicked(GtkButton *button, gpointer data);
gboolean on_ok_msgbox_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);
void on_yesno_yes_button_clicked(GtkButton *button, gpointer data);
void on_yesno_no_button_clicked(GtkButton *button, gpointer data);
gboolean on_yesno_dlg_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);
}
