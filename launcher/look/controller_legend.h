// The legend of a game controller's buttons along the bottom of the main
// window, the options dialog, the message box, the question and the
// on-screen keyboard: what A, B, Start and the others do there. It shows while a controller is connected and
// goes when the last one leaves or the mouse or the keyboard is used; the
// controller's next button brings it back.
//
// Controllers letter their face buttons differently, so each button is
// named by its place too, as a small picture: the four face buttons as a
// diamond with the one meant filled (A the bottom one, B the right, X the
// left, Y the top, as on an Xbox-style controller), and the two buttons in
// the middle as a pair with the one meant filled (Back the left, Start the
// right).
#pragma once

#include "look/scale.h"

#include <gtk/gtk.h>

enum PadButton { PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_START };

struct LegendItem {
    PadButton button;
    const char *action;
};

// The controllers connected now; the first one connected shows the legend.
void legend_controllers_changed(int connected);
// A controller's button or stick was used: the legend shows again.
void legend_controller_used(void);
// Whether the legend shows now.
bool controller_legend_shown(void);

// Draws the main window's legend onto the backdrop's window as it is
// painted, in window pixels, while it shows and no dialog is open. It never
// covers a painted button: where its text would, it is drawn smaller, then
// with fewer items.
void draw_backdrop_legend(GtkWidget *backdrop, GdkDrawable *drawable, int width, int height);
// Where it is drawn in a backdrop of that height, in window pixels; false
// where it has no room at all.
bool backdrop_legend_rect(GtkWidget *backdrop, int height, WindowRect *band);

// A strip for the bottom of a dialog that draws the legend of these items
// (kept, not copied) in the dialog's colours and font while it shows. It
// keeps its place while the legend is hidden, so that the dialog does not
// change size.
GtkWidget *new_legend_strip(const LegendItem *items, int count);
