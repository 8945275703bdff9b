// What the launcher's modules share: the interface, the settings file, the
// player dialogs, the game's location, the game command line and the actions.
// Everything here is exported unmangled, as the interface description's
// handlers and games' tools look these names up at run time.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include "vorn.h"

extern "C" {

// start-up (startup.cpp)
extern GladeXML *xml_obj; // the interface, built once from the description
void init_launcher(int argc, char **argv);
void load_interface(void);

// the settings file (settings_file.cpp)
extern IniFile *ini_file;        // the open settings file, or defaults held in memory
IniFile *open_ini_file(void);    // opens, recovers, or falls back to memory; never ends
int write_settings_file(void);   // 0 when the settings could not be saved
void show_settings_notice(void); // tells the player what became of the settings file

// player dialogs (dialogs.cpp)
GtkWidget *_widget(const char *name); // never null: a missing widget ends the launcher
void do_message_box(const char *text);
int ask_yes_no(const char *text);
}
// A message whose lines stay lines (the game's output): aligned left, the
// box as wide as its longest line needs, within the screen.
void do_message_box_of_lines(const char *text);
// Closes a dialog with its default answer: OK, No, Cancel.
void close_dialog_with_default(GtkWidget *dialog);
// The dialogs' focus line, before the interface is built; their modality,
// Escape and margins at the scale, once it is built.
void init_dialog_style(void);
void prepare_dialogs(void);
extern "C" {

// the game's location (game_location.cpp)
enum { GAME_EXE_NAME_SIZE = 4096 };
extern char *game_dir; // absolute, ends in "/"
extern char game_exe_name[GAME_EXE_NAME_SIZE];
char *determine_tharnax_path(void);
int test_exec_file(char *path);

// the options dialog and the game command line (options.cpp)
enum { LAUNCH_COMMAND_SIZE = 1024 };
extern char launch_command[LAUNCH_COMMAND_SIZE]; // empty when it would not fit
extern int launch_dedicated_server;              // launch_command starts a dedicated server
void load_options(void);
void save_options(void);
const char *read_setting(const char *section, const char *key, const char *default_value);
void load_toggle_setting(const char *key, const char *default_value, const char *name);
void load_radio_setting(const char *key, const char *first_value, const char *first_name,
                        const char *second_value, const char *second_name);
void load_entry_setting(const char *key, const char *default_value, const char *name);
void load_spin_setting(const char *key, const char *default_value, const char *name);
int save_toggle_setting(const char *name, const char *section, const char *key);
int get_toggle_state(const char *name);
const char *get_entry_text(const char *name);
float get_spin_value(const char *name);
void set_recursive_sensitivity(GtkWidget *widget, int sensitive);

// the backdrop's buttons (actions.cpp)
void run_action(unsigned int index);
}

// Launcher exit statuses, one per way out.
enum LauncherExit {
    EXIT_PIXMAP_MISSING = 2,
    EXIT_INTERNAL_ERROR = 7,
    EXIT_GAME_NOT_FOUND = 33,
    EXIT_INTERFACE_BROKEN = 34,
    EXIT_NO_BACK_BUFFER = 77,
    EXIT_WIDGET_MISSING = 99,
};

// "<dir>/<name>" with exactly one "/" between them, cut never: returns 0 when
// the result does not fit the buffer.
int join_path(char *buf, size_t size, const char *dir, const char *name);
