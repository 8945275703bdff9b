#include "scale.h"
#include "i18n.h"
#include "vorn.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const double XFT_DPI_DOUBLE = 192; // Xft.dpi from which the launcher is drawn at 2
static const double XFT_DPI_HALF = 144;   // and from which at 1.5
static const int BASE_DPI = 96;           // the resolution of text at scale 1

static int scale = SCALE_ONE;

/* A factor such as "1.5" in hundredths, or 0 when the text is not a number
 * from 1 to 4. Always a dot, whatever the locale. */
static int parse_factor(const char *text)
{
    if (!text || !*text)
        return 0;
    char *end;
    double value = g_ascii_strtod(text, &end);
    if (*end != '\0' ||
        !(value >= (double)SCALE_MIN / SCALE_ONE && value <= (double)SCALE_MAX / SCALE_ONE))
        return 0;
    return (int)lround(value * SCALE_ONE);
}

int scale_from_settings(const char *tharnax_scale, const char *gdk_scale, const char *xft_dpi)
{
    int factor = parse_factor(tharnax_scale);
    if (factor)
        return factor;
    if (tharnax_scale && *tharnax_scale) // set but empty counts as not set
        fprintf(stderr, "THARNAX_SCALE=%s is not a scale from 1 to 4; ignored.\n", tharnax_scale);
    factor = parse_factor(gdk_scale);
    if (factor)
        return factor;
    double dpi = xft_dpi ? g_ascii_strtod(xft_dpi, NULL) : 0;
    if (dpi >= XFT_DPI_DOUBLE)
        return 2 * SCALE_ONE;
    if (dpi >= XFT_DPI_HALF)
        return SCALE_ONE * 3 / 2;
    return SCALE_ONE;
}

void init_launcher_scale(void)
{
    // Read the way Xft reads it: the server's resources, else ~/.Xdefaults.
    const char *xft_dpi =
        XGetDefault(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), "Xft", "dpi");
    set_launcher_scale(scale_from_settings(getenv("THARNAX_SCALE"), getenv("GDK_SCALE"), xft_dpi));
    // The dialogs are laid out by GTK+ itself: their text at the same scale
    // makes them grow with it. At 1 the desktop's own setting stays.
    if (scale != SCALE_ONE)
        gtk_settings_set_long_property(gtk_settings_get_default(), "gtk-xft-dpi",
                                       (glong)BASE_DPI * 1024 * scale / SCALE_ONE, "THARNAX_SCALE");
}

int launcher_scale(void)
{
    return scale;
}

void set_launcher_scale(int hundredths)
{
    scale = hundredths;
}

/* Whole numbers times the scale stay exact in a double, and the division
 * that follows is rounded correctly: floor and ceil see the true value. */
double window_to_table(double window_coordinate)
{
    return floor(window_coordinate * SCALE_ONE / scale);
}

WindowRect table_to_window(double x, double y, int width, int height)
{
    int left = (int)floor(x * scale / SCALE_ONE), top = (int)floor(y * scale / SCALE_ONE);
    int right = (int)ceil((x + width) * scale / SCALE_ONE);
    int bottom = (int)ceil((y + height) * scale / SCALE_ONE);
    return WindowRect{left, top, right - left, bottom - top};
}

int picture_set_factor(void)
{
    // Nearest by ratio: s over 1 against 2 over s.
    return scale * scale < 2 * SCALE_ONE * SCALE_ONE ? 1 : 2;
}

const char *picture_set_dir(void)
{
    return picture_set_factor() == 1 ? "pixmaps/" : "pixmaps/2x/";
}

char *picture_path(const char *name)
{
    const char *data = vorn_getdatapath();
    size_t length = strlen(data);
    const char *separator = length > 0 && data[length - 1] == '/' ? "" : "/";
    // Only the pictures with words on them are translated.
    const char *language = translation_language();
    if (*language) {
        gchar *path = g_strconcat(data, separator, "pixmaps/", language, "/",
                                  picture_set_factor() == 1 ? "" : "2x/", name, NULL);
        if (access(path, F_OK) == 0)
            return path;
        g_free(path);
    }
    return g_strconcat(data, separator, picture_set_dir(), name, NULL);
}
