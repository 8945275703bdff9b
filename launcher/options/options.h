// The player's settings in use, and the options dialog that shows them and
// reads them back.
#pragma once

#include "core/launch_settings.h"

#include <gtk/gtk.h>

// The settings in use: read from the settings file at start-up, replaced
// only by the options dialog's OK.
const LaunchSettings *current_settings(void);
void read_current_settings(void);
void replace_current_settings(const LaunchSettings *settings);

// Connects the choices' switches and pairs (the table's rows that decide
// which fields apply) to the one handler that follows them; once the
// interface is built.
void prepare_options_dialog(void);
// Shows the dialog, filled from the settings in use.
void open_options_dialog(void);
// The choices the dialog shows now (the mode, the renderer and the
// switches) into a record; its other fields stay as they are.
void read_choices(LaunchSettings *settings);

extern "C" {
// The interface description's handlers of the dialog's buttons and window.
void on_opts_ok_clicked(GtkButton *button, gpointer data);
void on_opts_cancel_clicked(GtkButton *button, gpointer data);
gboolean on_options_dlg_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);
}
