// The interface built from the interface description, and the one way the
// launcher reaches its widgets: by name.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

extern "C" {
// The interface, built once at start-up (app/startup.cpp); null before.
extern GladeXML *xml_obj;
}

// Never null: a missing widget ends the launcher with 99.
GtkWidget *_widget(const char *name);
// The widget, or null when there is none or no interface yet.
GtkWidget *find_widget(const char *name);
