// The controller legend: one state for every place it shows, drawn with
// cairo and Pango in the font of the widget it is drawn on, so that it
// scales with the window's or the dialog's text. Nothing of it exists until
// the first controller is connected: the dialog's strip and the watch on
// the mouse and keyboard are made then.
#include "look/controller_legend.h"
#include "core/buttons.h"
#include "core/i18n.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "look/widgets.h"

#include <math.h>

enum { MAX_STRIPS = 6 };

// What each controller button does there, and only what does something;
// the buttons' own names (A, B, Start...) are printed on the controller and
// stay as they are. In the main window Start and Back press buttons of the
// backdrop, and say their names; B does nothing there.
static const LegendItem main_window_items[] = {
    // TRANSLATORS: the legend's actions follow the controller button's name:
    // "A Select", "B Back", "Start Play", "Back Setup".
    {PAD_A, N_("Select")},
    {PAD_START, button_table[START_BUTTON].name},
    {PAD_BACK, button_table[BACK_BUTTON].name}};
static const LegendItem options_items[] = {
    {PAD_A, N_("Select")}, {PAD_B, N_("Back")}, {PAD_START, N_("OK")}};
// A message's and a question's own: A presses the focused button, B gives
// the default answer.
static const LegendItem message_items[] = {{PAD_A, N_("OK")}, {PAD_B, N_("Close")}};
static const LegendItem question_items[] = {{PAD_A, N_("Select")}, {PAD_B, N_("No")}};

// The main window's legend drawn smaller where its text would reach a
// painted button, down to this share of the window's font; beyond it, the
// last items are left out.
static const double LEGEND_SHRINKS[] = {1.0, 0.9, 0.8, 0.7};

static int controllers;
static bool taken_over; // the mouse or the keyboard was used after the controller
static bool watching;   // the mouse and keyboard are watched
static GtkWidget *strips[MAX_STRIPS];
static int strip_count;

struct Rgba {
    double r, g, b, a;
};

/* ---- drawing ---- */

static const char *pad_button_name(PadButton button)
{
    static const char *const names[] = {"A", "B", "X", "Y", "Back", "Start"};
    return names[button];
}

static void set_colour(cairo_t *cr, Rgba c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

/* The button's place, in a square of side size at (x, y): filled where
 * it is, outlined where the others are. */
static void draw_button_place(cairo_t *cr, PadButton button, double x, double y, double size,
                              Rgba ink)
{
    set_colour(cr, ink);
    cairo_set_line_width(cr, fmax(1.0, size / 14));
    double cx = x + size / 2, cy = y + size / 2;
    if (button == PAD_BACK || button == PAD_START) {
        double w = size * 0.36, h = size * 0.26, gap = size * 0.1;
        for (int right = 0; right < 2; right++) {
            double left = right ? cx + gap / 2 : cx - gap / 2 - w;
            cairo_new_sub_path(cr);
            cairo_arc(cr, left + h / 2, cy, h / 2, M_PI / 2, 3 * M_PI / 2);
            cairo_arc(cr, left + w - h / 2, cy, h / 2, -M_PI / 2, M_PI / 2);
            cairo_close_path(cr);
            if ((button == PAD_START) == (right == 1))
                cairo_fill(cr);
            else
                cairo_stroke(cr);
        }
        return;
    }
    // A at the bottom, B on the right, X on the left, Y at the top.
    static const double places[][2] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    double reach = size * 0.33, radius = size * 0.15;
    for (int b = PAD_A; b <= PAD_Y; b++) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + places[b][0] * reach, cy + places[b][1] * reach, radius, 0, 2 * M_PI);
        if (b == button)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
    }
}

/* Draws the items from (x, y) when cr is given, in the widget's font made
 * smaller by shrink; returns the width and sets *height either way. */
static int lay_out_legend(GtkWidget *widget, cairo_t *cr, const LegendItem *items, int count,
                          double x, double y, Rgba ink, int *height, double shrink = 1.0)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(widget, "M");
    if (shrink < 1.0) {
        PangoFontDescription *font = pango_font_description_copy(widget->style->font_desc);
        gint size = pango_font_description_get_size(font);
        if (pango_font_description_get_size_is_absolute(font))
            pango_font_description_set_absolute_size(font, size * shrink);
        else
            pango_font_description_set_size(font, (gint)(size * shrink));
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, "M", -1);
    }
    int em, line;
    pango_layout_get_pixel_size(layout, &em, &line);
    double start = x;
    for (int i = 0; i < count; i++) {
        if (i > 0)
            x += em * 1.2;
        if (cr)
            draw_button_place(cr, items[i].button, x, y, line, ink);
        x += line + em * 0.3;
        char *markup = g_markup_printf_escaped("<b>%s</b> %s", pad_button_name(items[i].button),
                                               _(items[i].action));
        pango_layout_set_markup(layout, markup, -1);
        g_free(markup);
        int w, h;
        pango_layout_get_pixel_size(layout, &w, &h);
        if (cr) {
            set_colour(cr, ink);
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout(cr, layout);
        }
        x += w;
    }
    g_object_unref(layout);
    *height = line;
    return (int)ceil(x - start);
}

/* Whether a rectangle of the window reaches a painted button. */
static bool covers_a_button(WindowRect r)
{
    for (int i = 0; i < BUTTON_COUNT; i++) {
        const ButtonRect &b = button_table[i].rect;
        WindowRect at = table_to_window(b.x, b.y, b.width, b.height);
        if (r.x < at.x + at.width && at.x < r.x + r.width && r.y < at.y + at.height &&
            at.y < r.y + r.height)
            return true;
    }
    return false;
}

/* The main window's legend as it is drawn: the band in the bottom left
 * corner, how many items it holds and how much smaller its text is. The
 * whole legend at the window's font where it is clear of every painted
 * button; else smaller, then without its last items. False when even one
 * item would cover a button. */
struct LegendBand {
    WindowRect band;
    int count;
    double shrink;
    int line;
};

static bool place_backdrop_legend(GtkWidget *backdrop, int height, LegendBand *out)
{
    double margin = 6.0 * launcher_scale() / SCALE_ONE;
    for (int count = G_N_ELEMENTS(main_window_items); count > 0; count--)
        for (double shrink : LEGEND_SHRINKS) {
            int line;
            int width = lay_out_legend(backdrop, NULL, main_window_items, count, 0, 0, {}, &line,
                                       shrink);
            double pad = line * 0.4;
            int band_w = (int)ceil(width + 2 * pad), band_h = (int)ceil(line + 2 * pad);
            WindowRect band = {(int)floor(margin), (int)floor(height - margin - band_h), band_w,
                               band_h};
            if (!covers_a_button(band)) {
                *out = {band, count, shrink, line};
                return true;
            }
        }
    return false;
}

bool backdrop_legend_rect(GtkWidget *backdrop, int height, WindowRect *band)
{
    LegendBand placed;
    if (!place_backdrop_legend(backdrop, height, &placed))
        return false;
    *band = placed.band;
    return true;
}

void draw_backdrop_legend(GtkWidget *backdrop, GdkDrawable *drawable, int, int height)
{
    // While a dialog is open the main window takes nothing from the
    // controller: the dialog's own legend says what does.
    LegendBand placed;
    if (!controller_legend_shown() || dialog_open() ||
        !place_backdrop_legend(backdrop, height, &placed))
        return;
    double x = placed.band.x, y = placed.band.y;
    double band_w = placed.band.width, band_h = placed.band.height, pad = placed.line * 0.4;
    double r = pad;
    cairo_t *cr = gdk_cairo_create(drawable);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + band_w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + band_w - r, y + band_h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + band_h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.03, 0.03, 0.08, 0.7);
    cairo_fill(cr);
    const Rgba cream = {1.0, 0.957, 0.784, 1.0};
    int line;
    lay_out_legend(backdrop, cr, main_window_items, placed.count, x + pad, y + pad, cream, &line,
                   placed.shrink);
    cairo_destroy(cr);
}

/* ---- the dialogs' strips ---- */

static gboolean on_strip_expose(GtkWidget *strip, GdkEventExpose *, gpointer)
{
    if (!controller_legend_shown())
        return TRUE;
    const LegendItem *items = (const LegendItem *)g_object_get_data(G_OBJECT(strip), "items");
    int count = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(strip), "count"));
    GdkColor fg = strip->style->fg[GTK_STATE_NORMAL];
    Rgba ink = {fg.red / 65535.0, fg.green / 65535.0, fg.blue / 65535.0, 1.0};
    cairo_t *cr = gdk_cairo_create(strip->window);
    int line;
    lay_out_legend(strip, cr, items, count, 0, 0, ink, &line);
    cairo_destroy(cr);
    return TRUE;
}

/* Its size follows its font, which follows the scale. */
static void size_strip(GtkWidget *strip, GtkStyle *, gpointer)
{
    const LegendItem *items = (const LegendItem *)g_object_get_data(G_OBJECT(strip), "items");
    int count = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(strip), "count"));
    int line;
    int width = lay_out_legend(strip, NULL, items, count, 0, 0, {}, &line);
    gtk_widget_set_size_request(strip, width, line);
}

GtkWidget *new_legend_strip(const LegendItem *items, int count)
{
    GtkWidget *strip = gtk_drawing_area_new();
    g_object_set_data(G_OBJECT(strip), "items", (gpointer)items);
    g_object_set_data(G_OBJECT(strip), "count", GINT_TO_POINTER(count));
    g_signal_connect(strip, "expose-event", G_CALLBACK(on_strip_expose), NULL);
    g_signal_connect(strip, "style-set", G_CALLBACK(size_strip), NULL);
    size_strip(strip, NULL, NULL);
    if (strip_count < MAX_STRIPS)
        strips[strip_count++] = strip;
    gtk_widget_show(strip);
    return strip;
}

/* A strip at the bottom of a dialog's box, below its buttons. */
static void add_strip(const char *box_name, const LegendItem *items, int count)
{
    GtkWidget *box = find_widget(box_name);
    if (!box || !GTK_IS_BOX(box))
        return;
    GtkWidget *align = gtk_alignment_new(0, 0.5, 0, 0);
    gtk_container_add(GTK_CONTAINER(align), new_legend_strip(items, count));
    gtk_widget_show(align);
    gtk_box_pack_end(GTK_BOX(box), align, FALSE, FALSE, 0);
}

static void add_dialog_strips(void)
{
    add_strip("opts_vbox", options_items, G_N_ELEMENTS(options_items));
    add_strip("ok_msgbox_vbox", message_items, G_N_ELEMENTS(message_items));
    add_strip("yesno_vbox", question_items, G_N_ELEMENTS(question_items));
}

/* ---- showing and hiding ---- */

static void redraw_legends(void)
{
    GtkWidget *window = find_widget("MainWindow");
    GtkWidget *backdrop = window ? gtk_bin_get_child(GTK_BIN(window)) : NULL;
    if (backdrop)
        gtk_widget_queue_draw(backdrop);
    for (int i = 0; i < strip_count; i++)
        gtk_widget_queue_draw(strips[i]);
}

/* The player's own keys and pointer, in every window, before the toolkit
 * sees them. */
static void watch_input(GdkEvent *event, gpointer)
{
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
        if (!taken_over && controllers > 0) {
            taken_over = true;
            redraw_legends();
        }
        break;
    default: break;
    }
    gtk_main_do_event(event);
}

void legend_controllers_changed(int connected)
{
    bool was = controller_legend_shown();
    if (connected > controllers)
        taken_over = false;
    controllers = connected;
    if (connected > 0 && !watching) {
        watching = true;
        add_dialog_strips();
        listen_to_dialogs(redraw_legends);
        gdk_event_handler_set(watch_input, NULL, NULL);
    }
    if (was != controller_legend_shown())
        redraw_legends();
}

void legend_controller_used(void)
{
    if (!taken_over)
        return;
    taken_over = false;
    redraw_legends();
}

bool controller_legend_shown(void)
{
    return controllers > 0 && !taken_over;
}
