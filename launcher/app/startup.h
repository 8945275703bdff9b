// The launcher's start-up: its identity, the support library, the settings
// file and the interface description with its handlers.
#pragma once

#include <gtk/gtk.h>

// Sets the identity, starts the support library (which may end the process
// for its own options), opens the settings file and reads the settings.
void init_launcher(int argc, char **argv);
// Builds the interface and connects its handlers; ends with 34 on failure.
void load_interface(void);
// GTK+ (which takes its own options out of argv), libglade, the launcher's
// identity and settings, its scale, the interface and the backdrop at that
// scale. The game is not located and the window not shown yet. main() and
// the programs that run the launcher in their own process start it so.
void launcher_start_up(int *argc, char ***argv);
// Locates the game (a missing one ends the launcher before its window
// shows), shows the main window and tells the player what became of a
// damaged or unusable settings file, and of a crash of the game's since
// the last start.
void show_launcher_window(void);
// The game's directory; a game missing from PATH is said in the message box
// and ends the launcher with 33.
char *determine_tharnax_path(void);
// Tells the player what became of the settings file, if anything did.
void show_settings_notice(void);
// Tells the player, once, of the game's newest crash report, if it is new.
void show_crash_report_notice(void);

extern "C" {
// The interface description's handler of the main window's close.
gboolean on_MainWindow_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);
}
