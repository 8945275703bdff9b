// The backdrop's pictures: the backdrop itself, the buttons' looks (kept in
// hotspot_table), the animation's frames and the light. Every file is
// checked before the window shows; only what the first paint shows is
// decoded then, the rest right after it, one picture at a time while the
// launcher is idle, or at once when something needs it earlier (the first
// tick, a pointer over a button, a key).
#pragma once

#include "window/hotspots.h"

#include <gtk/gtk.h>

enum {
    ANIM_FRAME_COUNT = 9,
    // Where the animation and the light are drawn, in the table's pixels;
    // the light hangs in the top right corner.
    ANIM_X = 246,
    ANIM_Y = 148,
    ANIM_SIZE = 64,
    LIGHT_WIDTH = 160,
    LIGHT_HEIGHT = 45,
};

// Finds every picture of the set in use, in the loading order, and ends the
// launcher with status 2 at the first that is missing or cannot be read;
// then decodes the backdrop and the looks that differ from the backdrop
// under them, for window. Sets pixmaps_loaded.
void load_first_paint_pictures(GdkDrawable *window);
// Starts loading the others while the launcher is idle: once the first
// paint has gone to the X server.
void load_other_pictures_when_idle(void);

GdkPixmap *backdrop_picture(void);
// A button's look, loaded now when it is not yet; null where the look is
// the backdrop's own picture there (the English buttons' normal looks,
// which are painted into the backdrop pixel for pixel).
GdkPixmap *look_picture(int button, int look);
GdkPixmap *animation_frame_picture(int frame);
GdkPixmap *light_picture(bool on);

// How many pictures are still to be loaded.
int pictures_to_load(void);
