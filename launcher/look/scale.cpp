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

static const long MAX_DESKTOPS = 1024; // from it on the desktop's number is nonsense

static int scale = SCALE_ONE;
// The desktop's font at 1, kept when the dialogs' text is first scaled, so
// that a dialog can be drawn at a scale of its own.
static PangoFontDescription *desktop_font;

// Where a dialog keeps its scale, and each widget its margins at 1.
static const char DIALOG_SCALE_KEY[] = "tharnax-dialog-scale";
static const char MARGINS_KEY[] = "tharnax-margins-at-one";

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

/* A property of the root window of 32-bit items, count of them from the
 * first, or null when there is none of that type. X errors are trapped: a
 * desktop's property never ends the launcher. Freed with g_free; *items
 * says how many came. */
static long *root_cardinals(const char *property, long count, long *items)
{
    GdkAtom type;
    gint format = 0, length = 0;
    guchar *data = NULL;
    *items = 0;
    gdk_error_trap_push();
    // Lengths count bytes of 32-bit items; format 32 comes as longs.
    gboolean got = gdk_property_get(gdk_get_default_root_window(),
                                    gdk_atom_intern_static_string(property),
                                    gdk_atom_intern_static_string("CARDINAL"), 0, count * 4, FALSE,
                                    &type, &format, &length, &data);
    gdk_flush();
    bool failed = gdk_error_trap_pop() != 0;
    if (!got || failed || format != 32 || !data) {
        g_free(data);
        return NULL;
    }
    *items = length / (gint)sizeof(long);
    return (long *)data;
}

/* The work area the desktop's panels leave on the current desktop
 * (_NET_WORKAREA), or false when the desktop does not say, or says
 * something that cannot be: a desktop past the areas it lists, an empty
 * area. */
static bool desktop_work_area(GdkRectangle *area)
{
    long items = 0, desktop = 0;
    if (long *current = root_cardinals("_NET_CURRENT_DESKTOP", 1, &items)) {
        if (items >= 1)
            desktop = current[0];
        g_free(current);
    }
    if (desktop < 0 || desktop >= MAX_DESKTOPS)
        return false;
    // Four items per desktop: x, y, width, height.
    long *areas = root_cardinals("_NET_WORKAREA", 4 * (desktop + 1), &items);
    bool found = false;
    if (areas && items >= 4 * (desktop + 1)) {
        const long *values = areas + 4 * desktop;
        if (values[2] > 0 && values[3] > 0 && values[2] <= G_MAXINT && values[3] <= G_MAXINT &&
            values[0] >= G_MININT && values[0] <= G_MAXINT && values[1] >= G_MININT &&
            values[1] <= G_MAXINT) {
            *area = GdkRectangle{(int)values[0], (int)values[1], (int)values[2], (int)values[3]};
            found = true;
        }
    }
    g_free(areas);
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

/* The main window at a scale: its size at 1 times the scale, in whole
 * pixels. */
static void main_window_size_at(int hundredths, int *width, int *height, void *)
{
    *width = (WINDOW_WIDTH_AT_ONE * hundredths + SCALE_ONE - 1) / SCALE_ONE;
    *height = (WINDOW_HEIGHT_AT_ONE * hundredths + SCALE_ONE - 1) / SCALE_ONE;
}

int largest_scale_that_fits(int wanted, int area_width, int area_height)
{
    return largest_fitting_scale(wanted, area_width, area_height, main_window_size_at, NULL);
}

/* A window grows about as its scale, so the scale that fits is first
 * guessed from the size at the wanted one, then found from there a
 * hundredth at a time: a measure or two. */
int largest_fitting_scale(int wanted, int area_width, int area_height,
                          void (*size_at)(int scale, int *width, int *height, void *data),
                          void *data)
{
    int room_height = area_height - WINDOW_FRAME_ALLOWANCE;
    auto fits = [&](int at, int *width, int *height) {
        size_at(at, width, height, data);
        return *width <= area_width && *height <= room_height;
    };
    int width, height;
    if (wanted <= SCALE_MIN || fits(wanted, &width, &height))
        return wanted < SCALE_MIN ? SCALE_MIN : wanted;
    double share = fmin((double)area_width / width, (double)room_height / height);
    int guess = (int)floor(wanted * share);
    guess = guess < SCALE_MIN ? SCALE_MIN : guess >= wanted ? wanted - 1 : guess;
    if (fits(guess, &width, &height)) {
        while (guess + 1 < wanted && fits(guess + 1, &width, &height))
            guess++;
        return guess;
    }
    while (guess > SCALE_MIN && !fits(guess - 1, &width, &height))
        guess--;
    return guess > SCALE_MIN ? guess - 1 : SCALE_MIN;
}

void format_scale(char *text, size_t size, int hundredths)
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
/* The desktop's font at a scale, as a font name. Freed with g_free. */
static gchar *font_name_at(int hundredths)
{
    PangoFontDescription *font = pango_font_description_copy(desktop_font);
    gint size = pango_font_description_get_size(font);
    if (pango_font_description_get_size_is_absolute(font)) // pixels at 96 dots per inch
        pango_font_description_set_absolute_size(font, (double)size * hundredths / SCALE_ONE);
    else
        pango_font_description_set_size(font, size * hundredths / SCALE_ONE);
    gchar *name = pango_font_description_to_string(font);
    pango_font_description_free(font);
    return name;
}

/* The sizes of the check boxes' and radio buttons' indicators and of the
 * buttons' and entries' inner borders at a scale, as a style's lines. */
static void control_sizes_at(int hundredths, char *rc, size_t size)
{
    int one = length_at_scale(1, hundredths), two = length_at_scale(2, hundredths);
    snprintf(rc, size,
             "  GtkCheckButton::indicator-size = %d\n"
             "  GtkCheckButton::indicator-spacing = %d\n"
             "  GtkButton::inner-border = {%d, %d, %d, %d}\n"
             "  GtkEntry::inner-border = {%d, %d, %d, %d}\n",
             length_at_scale(INDICATOR_SIZE, hundredths),
             length_at_scale(INDICATOR_SPACING, hundredths), one, one, one, one, two, two, two,
             two);
}

static void scale_dialog_text(void)
{
    GtkSettings *settings = gtk_settings_get_default();
    gchar *font_name = NULL;
    g_object_get(settings, "gtk-font-name", &font_name, NULL);
    desktop_font = pango_font_description_from_string(font_name ? font_name : "");
    g_free(font_name);
    if (pango_font_description_get_size(desktop_font) <= 0)
        pango_font_description_set_size(desktop_font, DEFAULT_FONT_POINTS * PANGO_SCALE);
    gchar *scaled = font_name_at(scale);
    gtk_settings_set_long_property(settings, "gtk-xft-dpi", (glong)BASE_DPI * 1024, "THARNAX_SCALE");
    gtk_settings_set_string_property(settings, "gtk-font-name", scaled, "THARNAX_SCALE");
    g_free(scaled);

    char sizes[512], rc[768];
    control_sizes_at(scale, sizes, sizeof sizes);
    snprintf(rc, sizeof rc,
             "style \"tharnax-scaled\" {\n%s}\n"
             "class \"GtkWidget\" style : highest \"tharnax-scaled\"\n",
             sizes);
    gtk_rc_parse_string(rc);
}

int length_at_scale(int length_at_one, int hundredths)
{
    return (length_at_one * hundredths + SCALE_ONE / 2) / SCALE_ONE;
}

int scaled_length(int length_at_one)
{
    return length_at_scale(length_at_one, scale);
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

/* ---- a dialog at a scale of its own ---- */

// A widget's margins at 1, as the interface description or the code that
// made it gave them.
struct MarginsAtOne {
    gint width, height; // size request, -1 where none
    gint xpad, ypad;    // a label's or picture's padding
    guint border;
    gint spacing;            // a box's
    guint padding;           // as a box's child
    guint row_spacing, column_spacing;
    guint top, bottom, left, right; // an alignment's padding
};

static const MarginsAtOne *margins_at_one(GtkWidget *widget)
{
    auto *kept = (MarginsAtOne *)g_object_get_data(G_OBJECT(widget), MARGINS_KEY);
    if (kept)
        return kept;
    kept = g_new0(MarginsAtOne, 1);
    gtk_widget_get_size_request(widget, &kept->width, &kept->height);
    if (GTK_IS_MISC(widget))
        gtk_misc_get_padding(GTK_MISC(widget), &kept->xpad, &kept->ypad);
    if (GTK_IS_CONTAINER(widget))
        kept->border = gtk_container_get_border_width(GTK_CONTAINER(widget));
    if (GTK_IS_BOX(widget))
        kept->spacing = gtk_box_get_spacing(GTK_BOX(widget));
    GtkWidget *parent = gtk_widget_get_parent(widget);
    if (parent && GTK_IS_BOX(parent)) {
        gboolean expand, fill;
        GtkPackType pack;
        gtk_box_query_child_packing(GTK_BOX(parent), widget, &expand, &fill, &kept->padding, &pack);
    }
    if (GTK_IS_TABLE(widget)) {
        kept->row_spacing = gtk_table_get_default_row_spacing(GTK_TABLE(widget));
        kept->column_spacing = gtk_table_get_default_col_spacing(GTK_TABLE(widget));
    }
    if (GTK_IS_ALIGNMENT(widget))
        gtk_alignment_get_padding(GTK_ALIGNMENT(widget), &kept->top, &kept->bottom, &kept->left,
                                  &kept->right);
    g_object_set_data_full(G_OBJECT(widget), MARGINS_KEY, kept, g_free);
    return kept;
}

/* A widget's margins and its children's at a scale, from those at 1. */
static void scale_margins(GtkWidget *widget, int hundredths)
{
    const MarginsAtOne *one = margins_at_one(widget);
    auto at = [hundredths](int length) { return length_at_scale(length, hundredths); };
    if (one->width > 0 || one->height > 0)
        gtk_widget_set_size_request(widget, one->width > 0 ? at(one->width) : one->width,
                                    one->height > 0 ? at(one->height) : one->height);
    if (GTK_IS_MISC(widget))
        gtk_misc_set_padding(GTK_MISC(widget), at(one->xpad), at(one->ypad));
    GtkWidget *parent = gtk_widget_get_parent(widget);
    if (one->padding && parent && GTK_IS_BOX(parent)) {
        gboolean expand, fill;
        guint padding;
        GtkPackType pack;
        gtk_box_query_child_packing(GTK_BOX(parent), widget, &expand, &fill, &padding, &pack);
        gtk_box_set_child_packing(GTK_BOX(parent), widget, expand, fill, at(one->padding), pack);
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    gtk_container_set_border_width(GTK_CONTAINER(widget), at(one->border));
    if (GTK_IS_BOX(widget))
        gtk_box_set_spacing(GTK_BOX(widget), at(one->spacing));
    if (GTK_IS_TABLE(widget)) {
        gtk_table_set_row_spacings(GTK_TABLE(widget), at(one->row_spacing));
        gtk_table_set_col_spacings(GTK_TABLE(widget), at(one->column_spacing));
    }
    if (GTK_IS_ALIGNMENT(widget))
        gtk_alignment_set_padding(GTK_ALIGNMENT(widget), at(one->top), at(one->bottom),
                                  at(one->left), at(one->right));
    // Every child, the frames' titles among them.
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child; child = child->next)
        scale_margins(GTK_WIDGET(child->data), hundredths);
    g_list_free(children);
}

/* The dialog's own text and controls at a scale: a style for it and
 * everything inside it, by its name, over the launcher's. A later style
 * wins over an earlier one, so each scale set is a style of its own. */
static void style_dialog(GtkWidget *dialog, int hundredths)
{
    static unsigned styles;
    const char *name = gtk_widget_get_name(dialog);
    gchar *font = font_name_at(hundredths);
    if (!strchr(font, '"') && !strchr(name, '"') && !strchr(font, '\\')) {
        char sizes[512], rc[2048];
        control_sizes_at(hundredths, sizes, sizeof sizes);
        int focus_line = length_at_scale(DIALOG_FOCUS_LINE_WIDTH, hundredths);
        int focus_padding = length_at_scale(DIALOG_FOCUS_PADDING, hundredths);
        unsigned style = ++styles;
        snprintf(rc, sizeof rc,
                 "style \"tharnax-dialog-%u\" {\n"
                 "  font_name = \"%s\"\n%s"
                 "  GtkWidget::focus-line-width = %d\n"
                 "  GtkWidget::focus-padding = %d\n"
                 "}\n"
                 "widget \"%s*\" style : highest \"tharnax-dialog-%u\"\n",
                 style, font, sizes, focus_line, focus_padding, name, style);
        gtk_rc_parse_string(rc);
        gtk_widget_reset_rc_styles(dialog);
    }
    g_free(font);
}

void set_dialog_scale(GtkWidget *dialog, int hundredths)
{
    int now = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), DIALOG_SCALE_KEY));
    if (now == hundredths)
        return;
    // Until its scale is first set, a dialog has the launcher's text.
    if (desktop_font && (now != 0 || hundredths != scale))
        style_dialog(dialog, hundredths);
    scale_margins(dialog, hundredths);
    g_object_set_data(G_OBJECT(dialog), DIALOG_SCALE_KEY, GINT_TO_POINTER(hundredths));
}

int dialog_scale(GtkWidget *dialog)
{
    int now = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), DIALOG_SCALE_KEY));
    return now ? now : scale;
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
