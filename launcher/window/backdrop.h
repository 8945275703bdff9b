// The backdrop that fills the launcher's window: its picture, its ten image
// buttons (hotspots) with their three looks, the blinking light and the
// animation. Shared so that the tests can look at the buttons' states.
#pragma once

#include <gtk/gtk.h>

enum { HOTSPOT_COUNT = 10, ANIM_FRAME_COUNT = 9 };

// The looks of a hotspot, also its state.
enum HotspotLook { LOOK_NORMAL = 0, LOOK_POINTER_OVER = 1, LOOK_PRESSED = 2 };

struct Hotspot {
    GdkPixmap *pixmaps[3]; // by look
    int state;             // the look shown now
    double x, y;           // left and top edge, in backdrop pixels
    int width, height;
};

extern "C" {
extern Hotspot hotspot_table[HOTSPOT_COUNT];
extern int anim_frame;     // the frame the next tick draws
extern int light_counter;  // ticks of the light's cycle
extern int pixmaps_loaded; // painting waits for the pictures
extern guint anim_timer;

// The hit test and look of one button; px and py in the table's pixels.
void update_hotspot(int index, double px, double py);
gboolean animate_backdrop(gpointer data);
}

// What a button does, in a line: its tooltip.
const char *hotspot_tooltip(int index);

// Gives a button a look and redraws it, with the focus mark when it has
// the focus (focus.cpp, which decides the looks while its mark shows).
void show_hotspot(int index, int look);


// Sizes the backdrop (and so the window) for the launcher's scale: the
// interface description gives its size at 1. Before the window is shown.
void scale_backdrop(void);
