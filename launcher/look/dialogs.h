// The widget lookup and the player's two dialogs.
#pragma once

#include <gtk/gtk.h>

GtkWidget *_widget(const char *name); // never null: a missing widget ends the launcher
void do_message_box(const char *text);
int ask_yes_no(const char *text); // 1 for yes, 0 for no or a closed window
// A message whose lines stay lines (the game's output): aligned left, the
// box as wide as its longest line needs, within the screen.
void do_message_box_of_lines(const char *text);
// Closes a dialog with its default answer: OK, No, Cancel.
void close_dialog_with_default(GtkWidget *dialog);
// The dialogs' focus line, before the interface is built; their modality,
// Escape and margins at the scale, once it is built.
void init_dialog_style(void);
void prepare_dialogs(void);
