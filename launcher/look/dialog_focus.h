// The focus of the launcher's dialogs, whatever the window manager: a
// dialog gets the focus when it shows and keeps it while it is open, and
// between two dialogs the main window never takes it, not even for the
// moment a screen reader needs to start reading the main window.
#pragma once

#include <gtk/gtk.h>

// Shows a dialog over the window it belongs to (the options dialog while it
// is open, else the main window), transient for it and presented with the
// time of the player's action that opened it, by which the window manager
// weighs its claim to the focus. A window just shown is waited for first:
// the dialog never comes up under it.
void present_dialog(GtkWidget *dialog);

// Hides a dialog the player is done with, once the next dialog has the
// focus, or once the launcher is back waiting for the player; then the
// window below it gets the focus back.
void dismiss_dialog(GtkWidget *dialog);

// Presents dialog, turns the main loop until *done is set (by the dialog's
// handlers), and dismisses it.
void wait_for_answer(GtkWidget *dialog, const int *done);
