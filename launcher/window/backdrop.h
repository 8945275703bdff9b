// The backdrop that fills the launcher's window: its picture, its ten image
// buttons (hotspots.h) with their three looks, the blinking light and the
// animation. Shared so that the tests can drive the clock.
#pragma once

#include "window/backdrop_pictures.h"
#include "window/hotspots.h"

#include <gtk/gtk.h>

extern "C" {
extern int anim_frame;    // the frame the next tick draws
extern int light_counter; // ticks of the light's cycle
extern guint anim_timer;

// The hit test and look of one button; px and py in the table's pixels.
void update_hotspot(int index, double px, double py);
gboolean animate_backdrop(gpointer data);

// The interface description's handlers on the backdrop drawing area.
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
}

// Sizes the backdrop (and so the window) for the launcher's scale: the
// interface description gives its size at 1. Before the window is shown.
void scale_backdrop(void);
