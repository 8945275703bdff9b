// How large the launcher is drawn. One factor, from the player's setting or
// the screen's density, scales the window and everything painted in it.
// Drawing goes from the hotspot table's pixels to window pixels; pointer
// positions come back the other way, so that every hit test stays the
// table's own. The pictures come in sets painted at 1x and 2x: the set
// nearest to the factor is drawn, smoothly scaled when it is not its own.
#pragma once

#include <gtk/gtk.h>

// Scales are kept in hundredths (150 is 1.5), so that the mapping between
// window and table pixels is exact.
const int SCALE_ONE = 100;
const int SCALE_MIN = 100, SCALE_MAX = 400;

// A rectangle in window pixels.
struct WindowRect {
    int x, y, width, height;
};

// The launcher's window at 1: the backdrop picture's size. A window
// manager's frame needs room above it as well.
const int WINDOW_WIDTH_AT_ONE = 560, WINDOW_HEIGHT_AT_ONE = 440;
const int WINDOW_FRAME_ALLOWANCE = 48;

// Finds the scale once the display is open and before any window is shown:
// THARNAX_SCALE, else GDK_SCALE, else the X resource Xft.dpi, else 1,
// lowered to the largest at which the window fits the screen's work area
// (said in one line on standard error). At any scale but 1 the launcher's
// dialogs get their text, check boxes, radio buttons and spin buttons'
// arrows at the same scale.
void init_launcher_scale(void);

// The work area of the monitor under the pointer, where windows open: the
// monitor less the desktop's panels (_NET_WORKAREA) when the desktop says.
GdkRectangle screen_work_area(void);

// The wanted scale when the window fits an area of that size with its
// frame's allowance, else the largest that does, never below 1.
int largest_scale_that_fits(int wanted, int area_width, int area_height);

// The same for any window, whose size at a scale size_at gives (laying the
// window out for that scale as it needs): the wanted scale when the window
// fits the area with its frame's allowance above it, else the largest that
// does to the hundredth, never below 1. Its size must grow with the scale.
int largest_fitting_scale(int wanted, int area_width, int area_height,
                          void (*size_at)(int scale, int *width, int *height, void *data),
                          void *data);

// The dialogs' focus line at 1, in pixels: solid, and around text fields
// as well.
const int DIALOG_FOCUS_LINE_WIDTH = 2, DIALOG_FOCUS_PADDING = 1;

// A length of the dialogs at 1 at the launcher's scale, or at another, rounded.
int scaled_length(int length_at_one);
int length_at_scale(int length_at_one, int hundredths);

// Draws a dialog (a window and everything in it) at a scale of its own:
// its text, check boxes, radio buttons, focus line and margins (its border,
// spacings, paddings and fixed sizes), the margins reckoned from their
// sizes at 1, which are kept the first time. Its first scale, before it is
// first shown, is the launcher's, which its text has already.
void set_dialog_scale(GtkWidget *dialog, int hundredths);
// A dialog's scale: the last one set, else the launcher's.
int dialog_scale(GtkWidget *dialog);

// The scale in hundredths that these settings give, in that order of
// precedence; each may be null or empty (not set). A THARNAX_SCALE that is
// not a number from 1 to 4 is reported on standard error and passed over; so
// is, quietly, a GDK_SCALE. Xft.dpi gives 2 from 192 up, 1.5 from 144 up.
int scale_from_settings(const char *tharnax_scale, const char *gdk_scale, const char *xft_dpi);

// A scale as the player would write it in THARNAX_SCALE: "3" or "2.61".
void format_scale(char *text, size_t size, int hundredths);

// The scale in hundredths, SCALE_ONE until init_launcher_scale has run.
int launcher_scale(void);
void set_launcher_scale(int hundredths);

// A window coordinate as the table's coordinate: floor(window / scale), the
// table pixel under the window pixel's top left corner. At 1.5, window
// pixels 72 and 73 are table pixel 48, 74 is 49; at 2, 96 and 97 are 48.
double window_to_table(double window_coordinate);

// The window pixels that a rectangle of the table covers, wholly or in part:
// from floor(x * scale) to ceil((x + width) * scale), the same for y.
WindowRect table_to_window(double x, double y, int width, int height);

// The picture set drawn nearest to the scale: 1 up to 1.41 (1x scaled up
// less than 2x would be scaled down), else 2. Its directory under the data
// directory is "pixmaps/" or "pixmaps/2x/".
int picture_set_factor(void);
const char *picture_set_dir(void);

// The file of the set's picture name to load: the translated one from
// "pixmaps/<language>/" (and its "2x/") when the launcher speaks a language
// that has one, else the English one; *translated, when asked for, says
// which. Freed with g_free.
char *picture_path(const char *name, bool *translated = nullptr);
