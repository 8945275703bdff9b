// What the interface description and games' tools find in the launcher by
// name at run time: the interface, the settings file and the signal
// handlers, all exported unmangled. Everything else each module shares has
// a header of its own, named after it.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include "vorn.h"

extern "C" {

extern GladeXML *xml_obj; // the interface, built once from the description (startup.cpp)
extern IniFile *ini_file; // the open settings file, or defaults held in memory (settings_file.cpp)

// startup.cpp
gboolean on_MainWindow_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);

// dialogs.cpp
void on_ok_msgbox_button_clicked(GtkButton *button, gpointer data);
gboolean on_ok_msgbox_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);
void on_yesno_yes_button_clicked(GtkButton *button, gpointer data);
void on_yesno_no_button_clicked(GtkButton *button, gpointer data);
gboolean on_yesno_dlg_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);

// backdrop.cpp
void on_backdrop_realize(GtkWidget *widget, gpointer data);
gboolean on_backdrop_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer data);
gboolean on_backdrop_configure_event(GtkWidget *widget, GdkEventConfigure *event, gpointer data);
gboolean on_backdrop_motion_notify_event(GtkWidget *widget, GdkEventMotion *event, gpointer data);
gboolean on_backdrop_button_press_event(GtkWidget *widget, GdkEventButton *event, gpointer data);
gboolean on_backdrop_button_release_event(GtkWidget *widget, GdkEventButton *event, gpointer data);
gboolean on_backdrop_key_press_event(GtkWidget *widget, GdkEventKey *event, gpointer data);
gboolean on_backdrop_key_release_event(GtkWidget *widget, GdkEventKey *event, gpointer data);
gboolean on_backdrop_query_tooltip(GtkWidget *widget, gint x, gint y, gboolean keyboard_mode,
                                   GtkTooltip *tooltip, gpointer data);

// options.cpp
void on_opts_ok_clicked(GtkButton *button, gpointer data);
void on_opts_cancel_clicked(GtkButton *button, gpointer data);
gboolean on_options_dlg_delete_event(GtkWidget *widget, GdkEvent *event, gpointer data);
void on_opt_game_toggled(GtkToggleButton *button, gpointer data);
void on_opt_dedicated_toggled(GtkToggleButton *button, gpointer data);
void on_opt_glide_toggled(GtkToggleButton *button, gpointer data);
void on_opt_opengl_toggled(GtkToggleButton *button, gpointer data);
void on_opt_rocknride_toggled(GtkToggleButton *button, gpointer data);
void on_opt_cdrom_toggled(GtkToggleButton *button, gpointer data);
void on_opt_deadzone_toggled(GtkToggleButton *button, gpointer data);
void on_opt_gspyfile_toggled(GtkToggleButton *button, gpointer data);
void on_opt_gllibrary_toggled(GtkToggleButton *button, gpointer data);
}
