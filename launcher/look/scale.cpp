#include "look/scale.h"
#include "core/i18n.h"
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
static const int DEFAULT_FONT_POINTS = 10; // GTK+'s font size when the desktop sets none
// GTK+'s own sizes at 1 of the check boxes' and radio buttons' indicators.
static const int INDICATOR_SIZE = 13, INDICATOR_SPACING = 2;

static const long MAX_DESKTOPS = 1024; // beyond it the desktop's number is nonsense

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
        fprintf(stderr, _("THARNAX_SCALE=%s is not a scale from 1 to 4; ignored.\n"), tharnax_scale);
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

/* ---- the screen's work area ---- */

/* The work area the desktop's panels leave on the current desktop
 * (_NET_WORKAREA), or false when the desktop does not say. */
static bool desktop_work_area(GdkRectangle *area)
{
    GdkWindow *root = gdk_get_default_root_window();
    GdkAtom cardinal = gdk_atom_intern_static_string("CARDINAL");
    GdkAtom type;
    gint format, length;
    guchar *data = NULL;
    long desktop = 0;
    // Offsets count 32-bit items, lengths bytes; format 32 comes as longs.
    if (gdk_property_get(root, gdk_atom_intern_static_string("_NET_CURRENT_DESKTOP"), cardinal, 0,
                         4, FALSE, &type, &format, &length, &data)) {
        if (format == 32 && length >= (gint)sizeof(long))
            desktop = ((long *)data)[0];
        g_free(data);
        data = NULL;
    }
    if (desktop < 0 || desktop > MAX_DESKTOPS)
        desktop = 0;
    bool found = false;
    // Four items per desktop: x, y, width, height.
    if (gdk_property_get(root, gdk_atom_intern_static_string("_NET_WORKAREA"), cardinal,
                         desktop * 4, 4 * 4, FALSE, &type, &format, &length, &data)) {
        if (format == 32 && length >= 4 * (gint)sizeof(long)) {
            long *values = (long *)data;
            *area = GdkRectangle{(int)values[0], (int)values[1], (int)values[2], (int)values[3]};
            found = area->width > 0 && area->height > 0;
        }
        g_free(data);
    }
    return found;
}

GdkRectangle screen_work_area(void)
{
    GdkScreen *screen = gdk_screen_get_default();
    // Windows open centred on the monitor under the pointer.
    int x = 0, y = 0;
    gdk_display_get_pointer(gdk_display_get_default(), NULL, &x, &y, NULL);
    GdkRectangle monitor, desktop, area;
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, x, y),
                                    &monitor);
    if (desktop_work_area(&desktop) && gdk_rectangle_intersect(&monitor, &desktop, &area))
        return area;
    return monitor;
}

int largest_scale_that_fits(int wanted, int area_width, int area_height)
{
    int room_width = area_width, room_height = area_height - WINDOW_FRAME_ALLOWANCE;
    if (WINDOW_WIDTH_AT_ONE * wanted <= room_width * SCALE_ONE &&
        WINDOW_HEIGHT_AT_ONE * wanted <= room_height * SCALE_ONE)
        return wanted;
    int fits = room_width * SCALE_ONE / WINDOW_WIDTH_AT_ONE;
    int fits_height = room_height * SCALE_ONE / WINDOW_HEIGHT_AT_ONE;
    if (fits_height < fits)
        fits = fits_height;
    return fits < SCALE_MIN ? SCALE_MIN : fits;
}

/* "3" or "2.61", as the player would write it in THARNAX_SCALE. */
static void format_scale(char *text, size_t size, int hundredths)
{
    if (hundredths % SCALE_ONE == 0)
        snprintf(text, size, "%d", hundredths / SCALE_ONE);
    else if (hundredths % 10 == 0)
        snprintf(text, size, "%d.%d", hundredths / SCALE_ONE, hundredths % SCALE_ONE / 10);
    else
        snprintf(text, size, "%d.%02d", hundredths / SCALE_ONE, hundredths % SCALE_ONE);
}

/* ---- the dialogs at the scale ---- */

/* The dialogs are laid out by GTK+ itself. Their text at the scale makes
 * them grow with it; it is the font's size that grows, not the resolution,
 * because the spin buttons' arrows follow the font's size. The check
 * boxes, radio buttons and the focus line grow by style. At 1 the desktop's
 * own settings stay. */
static void scale_dialog_text(void)
{
    GtkSettings *settings = gtk_settings_get_default();
    gchar *font_name = NULL;
    g_object_get(settings, "gtk-font-name", &font_name, NULL);
    PangoFontDescription *font = pango_font_description_from_string(font_name ? font_name : "");
    g_free(font_name);
    gint size = pango_font_description_get_size(font);
    if (size <= 0)
        size = DEFAULT_FONT_POINTS * PANGO_SCALE;
    if (pango_font_description_get_size_is_absolute(font)) // pixels at 96 dots per inch
        pango_font_description_set_absolute_size(font, (double)size * scale / SCALE_ONE);
    else
        pango_font_description_set_size(font, size * scale / SCALE_ONE);
    gchar *scaled = pango_font_description_to_string(font);
    pango_font_description_free(font);
    gtk_settings_set_long_property(settings, "gtk-xft-dpi", (glong)BASE_DPI * 1024, "THARNAX_SCALE");
    gtk_settings_set_string_property(settings, "gtk-font-name", scaled, "THARNAX_SCALE");
    g_free(scaled);

    char rc[512];
    snprintf(rc, sizeof rc,
             "style \"tharnax-scaled\" {\n"
             "  GtkCheckButton::indicator-size = %d\n"
             "  GtkCheckButton::indicator-spacing = %d\n"
             "  GtkButton::inner-border = {%d, %d, %d, %d}\n"
             "  GtkEntry::inner-border = {%d, %d, %d, %d}\n"
             "}\n"
             "class \"GtkWidget\" style : highest \"tharnax-scaled\"\n",
             scaled_length(INDICATOR_SIZE), scaled_length(INDICATOR_SPACING),
             scaled_length(1), scaled_length(1), scaled_length(1), scaled_length(1),
             scaled_length(2), scaled_length(2), scaled_length(2), scaled_length(2));
    gtk_rc_parse_string(rc);
}

int scaled_length(int length_at_one)
{
    return (length_at_one * scale + SCALE_ONE / 2) / SCALE_ONE;
}

void init_launcher_scale(void)
{
    // Read the way Xft reads it: the server's resources, else ~/.Xdefaults.
    const char *xft_dpi =
        XGetDefault(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), "Xft", "dpi");
    int wanted = scale_from_settings(getenv("THARNAX_SCALE"), getenv("GDK_SCALE"), xft_dpi);
    GdkRectangle area = screen_work_area();
    set_launcher_scale(largest_scale_that_fits(wanted, area.width, area.height));
    if (scale != wanted) {
        char wanted_text[16], fits_text[16];
        format_scale(wanted_text, sizeof wanted_text, wanted);
        format_scale(fits_text, sizeof fits_text, scale);
        fprintf(stderr,
                _("tharnaxlaunch: at a scale of %s the window does not fit the screen's work "
                  "area of %dx%d; using %s\n"),
                wanted_text, area.width, area.height, fits_text);
    }
    if (scale != SCALE_ONE)
        scale_dialog_text();
}

static void scale_child_padding(GtkWidget *child, gpointer box)
{
    gboolean expand, fill;
    guint padding;
    GtkPackType pack;
    gtk_box_query_child_packing(GTK_BOX(box), child, &expand, &fill, &padding, &pack);
    if (padding)
        gtk_box_set_child_packing(GTK_BOX(box), child, expand, fill, scaled_length(padding), pack);
}

void scale_dialog_margins(GtkWidget *widget)
{
    if (scale == SCALE_ONE || !widget)
        return;
    gint width, height;
    gtk_widget_get_size_request(widget, &width, &height);
    if (width > 0 || height > 0)
        gtk_widget_set_size_request(widget, width > 0 ? scaled_length(width) : width,
                                    height > 0 ? scaled_length(height) : height);
    if (GTK_IS_MISC(widget)) {
        gint xpad, ypad;
        gtk_misc_get_padding(GTK_MISC(widget), &xpad, &ypad);
        gtk_misc_set_padding(GTK_MISC(widget), scaled_length(xpad), scaled_length(ypad));
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    GtkContainer *container = GTK_CONTAINER(widget);
    gtk_container_set_border_width(container,
                                   scaled_length((int)gtk_container_get_border_width(container)));
    if (GTK_IS_BOX(widget)) {
        gtk_box_set_spacing(GTK_BOX(widget), scaled_length(gtk_box_get_spacing(GTK_BOX(widget))));
        gtk_container_foreach(container, scale_child_padding, widget);
    }
    if (GTK_IS_TABLE(widget)) {
        GtkTable *table = GTK_TABLE(widget);
        gtk_table_set_row_spacings(table, scaled_length((int)gtk_table_get_default_row_spacing(table)));
        gtk_table_set_col_spacings(table, scaled_length((int)gtk_table_get_default_col_spacing(table)));
    }
    if (GTK_IS_ALIGNMENT(widget)) {
        guint top, bottom, left, right;
        gtk_alignment_get_padding(GTK_ALIGNMENT(widget), &top, &bottom, &left, &right);
        gtk_alignment_set_padding(GTK_ALIGNMENT(widget), scaled_length(top), scaled_length(bottom),
                                  scaled_length(left), scaled_length(right));
    }
    // Every child, the frames' titles among them.
    GList *children = gtk_container_get_children(container);
    for (GList *child = children; child; child = child->next)
        scale_dialog_margins(GTK_WIDGET(child->data));
    g_list_free(children);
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

char *picture_path(const char *name, bool *translated)
{
    const char *data = vorn_getdatapath();
    size_t length = strlen(data);
    const char *separator = length > 0 && data[length - 1] == '/' ? "" : "/";
    bool ignored;
    bool *in_language = translated ? translated : &ignored;
    *in_language = false;
    // Only the pictures with words on them are translated.
    const char *language = translation_language();
    if (*language) {
        gchar *path = g_strconcat(data, separator, "pixmaps/", language, "/",
                                  picture_set_factor() == 1 ? "" : "2x/", name, NULL);
        *in_language = access(path, F_OK) == 0;
        if (*in_language)
            return path;
        g_free(path);
    }
    return g_strconcat(data, separator, picture_set_dir(), name, NULL);
}
