// The pictures of the chosen set, made ready to draw at the launcher's scale.
// At the set's own scale a picture is drawn as it is. At any other, the
// backdrop is scaled smoothly as a whole, and a picture drawn over it is
// laid into the backdrop and the two are scaled together, cut to the window
// pixels the picture covers: the same pixels the whole scaled scene has
// there, so that its edges meet the scaled backdrop without a seam.
#pragma once

#include <gdk/gdk.h>

// A pixmap for window of picture (in the set's pixels). backdrop is the
// set's backdrop picture that this one is drawn over with its top left
// corner at (x, y) of the table, or null when picture is the backdrop.
GdkPixmap *picture_for_window(GdkDrawable *window, GdkPixbuf *picture, GdkPixbuf *backdrop,
                              double x, double y);
