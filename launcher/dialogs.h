// The widget lookup and the player's two dialogs.
#pragma once

#include <gtk/gtk.h>

GtkWidget *_widget(const char *name); // never null: a missing widget ends the launcher
void do_message_box(const char *text);
int ask_yes_no(const char *text); // 1 for yes, 0 for no or a closed window
