// The backdrop's buttons as the window has them (hotspots): their pictures,
// the look each one shows, where they lie at the launcher's scale, and what
// pressing one runs. The backdrop draws them, the focus and the accessible
// object read them; the buttons' table (core/buttons.h) says what they are.
#pragma once

#include "core/buttons.h"
#include "look/scale.h"

#include <gtk/gtk.h>

// The looks of a hotspot, also its state.
enum HotspotLook { LOOK_NORMAL = 0, LOOK_POINTER_OVER = 1, LOOK_PRESSED = 2 };

struct Hotspot {
    GdkPixmap *pixmaps[3]; // by look, once loaded (backdrop_pictures.h)
    int state;             // the look shown now
    double x, y;           // left and top edge, in backdrop pixels
    int width, height;
};

extern "C" {
extern Hotspot hotspot_table[BUTTON_COUNT]; // filled when the backdrop is realised
extern int pixmaps_loaded; // the pictures of the first paint are in: the buttons can be shown
}

// Each button where the buttons' table puts it, with its normal look.
void place_hotspots(void);

// Edges count as inside; px and py are the table's.
bool is_inside(const Hotspot *h, double px, double py);
// Where a button lies in the window at the launcher's scale.
WindowRect hotspot_in_window(int index);

// Pressing a button, however it was pressed: a click, Return or the
// controller's A on the focused one, the controller's Start and Back, a
// screen reader's action. Runs what the launcher installed (its actions),
// unless a dialog is open: the main window waits for it.
void set_button_press_handler(void (*run)(int index));
void press_button(int index);
