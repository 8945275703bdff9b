#include "look/scaled_picture.h"
#include "look/scale.h"

#include <math.h>

/* A length or position in the set's pixels, in window pixels. The product is
 * a whole number and the division rounds correctly, so floor and ceil agree
 * with table_to_window. */
static int set_to_window_floor(int set_pixels)
{
    return (int)floor((double)set_pixels * launcher_scale() / (SCALE_ONE * picture_set_factor()));
}

static int set_to_window_ceil(int set_pixels)
{
    return (int)ceil((double)set_pixels * launcher_scale() / (SCALE_ONE * picture_set_factor()));
}

/* Draws a picture into a new pixmap the way GDK's XPM pixmaps are made. */
static GdkPixmap *pixmap_of(GdkDrawable *window, GdkPixbuf *picture)
{
    int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
    GdkPixmap *pixmap = gdk_pixmap_new(window, width, height, -1);
    gdk_draw_pixbuf(pixmap, NULL, picture, 0, 0, 0, 0, width, height, GDK_RGB_DITHER_NORMAL, 0, 0);
    return pixmap;
}

/* The window pixels from (left, top) on, width by height, of source scaled
 * to the window. Whole offsets keep every pixel the one the whole picture
 * scaled at once has there. */
static GdkPixbuf *scaled_region(GdkPixbuf *source, int left, int top, int width, int height)
{
    double factor = (double)launcher_scale() / (SCALE_ONE * picture_set_factor());
    GdkPixbuf *region = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (region)
        gdk_pixbuf_scale(source, region, 0, 0, width, height, -left, -top, factor, factor,
                         GDK_INTERP_BILINEAR);
    return region;
}

GdkPixmap *picture_for_window(GdkDrawable *window, GdkPixbuf *picture, GdkPixbuf *backdrop,
                              double x, double y)
{
    if (launcher_scale() == SCALE_ONE * picture_set_factor())
        return pixmap_of(window, picture);
    int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
    if (!backdrop) {
        GdkPixbuf *scaled =
            scaled_region(picture, 0, 0, set_to_window_ceil(width), set_to_window_ceil(height));
        GdkPixmap *pixmap = scaled ? pixmap_of(window, scaled) : NULL;
        if (scaled)
            g_object_unref(scaled);
        return pixmap;
    }
    // Where the picture lies on the backdrop, cut to the backdrop.
    int factor = picture_set_factor();
    int left = (int)x * factor, top = (int)y * factor;
    int backdrop_width = gdk_pixbuf_get_width(backdrop);
    int backdrop_height = gdk_pixbuf_get_height(backdrop);
    int x0 = MAX(left, 0), y0 = MAX(top, 0);
    int x1 = MIN(left + width, backdrop_width), y1 = MIN(top + height, backdrop_height);
    if (x0 >= x1 || y0 >= y1) // off the backdrop: nothing of it can be seen
        return pixmap_of(window, picture);
    // Lay the picture into the backdrop, scale its part, put the backdrop back.
    GdkPixbuf *under = gdk_pixbuf_new_subpixbuf(backdrop, x0, y0, x1 - x0, y1 - y0);
    GdkPixbuf *saved = gdk_pixbuf_copy(under);
    g_object_unref(under);
    if (!saved)
        return NULL;
    gdk_pixbuf_copy_area(picture, x0 - left, y0 - top, x1 - x0, y1 - y0, backdrop, x0, y0);
    int window_left = set_to_window_floor(left), window_top = set_to_window_floor(top);
    GdkPixbuf *scaled = scaled_region(backdrop, window_left, window_top,
                                      set_to_window_ceil(left + width) - window_left,
                                      set_to_window_ceil(top + height) - window_top);
    gdk_pixbuf_copy_area(saved, 0, 0, x1 - x0, y1 - y0, backdrop, x0, y0);
    g_object_unref(saved);
    GdkPixmap *pixmap = scaled ? pixmap_of(window, scaled) : NULL;
    if (scaled)
        g_object_unref(scaled);
    return pixmap;
}
