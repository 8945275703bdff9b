// The backdrop: a painted picture with ten image buttons, a light that
// blinks and a small animation. An expose paints the backdrop picture and
// every button that does not look as the backdrop shows it straight onto
// the window, which the toolkit double-buffers; between exposes only what
// changed is drawn: one button, the animation's square, the light. The
// pictures come from backdrop_pictures.cpp, which loads the ones the first
// paint does not show after it. Positions are the table's; the window is
// drawn at the launcher's scale, and pointer positions are taken back to
// the table's pixels before any hit test. The keyboard and game
// controllers reach the buttons through the focus (focus.cpp); the
// backdrop draws its mark, hands it the keys and listens to it.
#include "window/backdrop.h"
#include "core/buttons.h"
#include "core/i18n.h"
#include "look/controller_legend.h"
#include "look/scale.h"
#include "look/widgets.h"
#include "system/controller.h"
#include "system/screen_reader.h"
#include "window/focus.h"

#include <gdk/gdkkeysyms.h>
#include <stdlib.h>

enum {
    LIGHT_OFF_AFTER = 20, // ticks of light before it goes off
    LIGHT_OFF_TICKS = 2,
    TICK_MS = 100,
    // GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE: no resizing or maximising.
    WINDOW_FUNCTIONS = 44,
    // Exposure, every kind of motion (no hints), buttons, keys, entering and leaving.
    BACKDROP_EVENTS = 16374,
};

// The focus mark: a light frame between two dark lines, inside the
// button's edge, in table pixels; drawn at window pixels at every scale.
enum { MARK_INSET = 4, MARK_DARK = 1, MARK_LIGHT = 2 };
static const GdkColor MARK_DARK_COLOUR = {0, 0x1000, 0x0c00, 0x0800};
static const GdkColor MARK_LIGHT_COLOUR = {0, 0xffff, 0xf4f4, 0xc8c8};

int anim_frame;
int light_counter;
guint anim_timer;

static GtkWidget *backdrop_widget;

/* ---- drawing ---- */

/* A length of the table in whole window pixels, at least one. */
static int window_pixels(int table_length)
{
    int pixels = (table_length * launcher_scale() + SCALE_ONE / 2) / SCALE_ONE;
    return pixels > 0 ? pixels : 1;
}

/* A frame of the given width along the inside of a rectangle. */
static void draw_frame(GdkDrawable *drawable, GdkGC *gc, WindowRect r, int width)
{
    gdk_draw_rectangle(drawable, gc, TRUE, r.x, r.y, r.width, width);
    gdk_draw_rectangle(drawable, gc, TRUE, r.x, r.y + r.height - width, r.width, width);
    gdk_draw_rectangle(drawable, gc, TRUE, r.x, r.y, width, r.height);
    gdk_draw_rectangle(drawable, gc, TRUE, r.x + r.width - width, r.y, width, r.height);
}

static WindowRect shrunk(WindowRect r, int by)
{
    return WindowRect{r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

/* The mark is solid colour in whole window pixels, never a scaled picture,
 * so it stays sharp at any scale. It lies inside the button, so redrawing
 * the button's picture takes it away. */
static void draw_focus_mark(GdkDrawable *drawable, WindowRect at)
{
    int dark = window_pixels(MARK_DARK), light = window_pixels(MARK_LIGHT);
    WindowRect outer = shrunk(at, window_pixels(MARK_INSET));
    GdkGC *gc = gdk_gc_new(drawable);
    gdk_gc_set_rgb_fg_color(gc, &MARK_DARK_COLOUR);
    draw_frame(drawable, gc, outer, 2 * dark + light);
    gdk_gc_set_rgb_fg_color(gc, &MARK_LIGHT_COLOUR);
    draw_frame(drawable, gc, shrunk(outer, dark), light);
    g_object_unref(gc);
}

/* Draws a button in its look, with the focus mark when it has the focus.
 * A look that the backdrop's own picture shows is copied from it, unless
 * the backdrop was just drawn under it. */
static void draw_hotspot(int index, GdkDrawable *drawable, GdkGC *gc, bool over_backdrop = false)
{
    const Hotspot *h = &hotspot_table[index];
    WindowRect at = hotspot_in_window(index);
    GdkPixmap *look = look_picture(index, h->state);
    if (look)
        gdk_draw_pixmap(drawable, gc, look, 0, 0, at.x, at.y, at.width, at.height);
    else if (!over_backdrop)
        gdk_draw_pixmap(drawable, gc, backdrop_picture(), at.x, at.y, at.x, at.y, at.width,
                        at.height);
    if (focused_button() == index)
        draw_focus_mark(drawable, at);
}

/* A button redrawn on the window between exposes. Its look is one copy;
 * with the focus mark over it, the two reach the screen together. */
static void redraw_hotspot(int index)
{
    GdkWindow *window = backdrop_widget->window;
    bool marked = focused_button() == index;
    if (marked) {
        WindowRect at = hotspot_in_window(index);
        GdkRectangle area = {at.x, at.y, at.width, at.height};
        gdk_window_begin_paint_rect(window, &area);
    }
    GdkGC *gc = gdk_gc_new(window);
    draw_hotspot(index, window, gc);
    g_object_unref(gc);
    if (marked)
        gdk_window_end_paint(window);
}

/* Draws a picture on the window and into the backdrop picture, so that the
 * next full repaint shows it too. */
static void draw_on_backdrop(GdkGC *gc, GdkPixmap *picture, WindowRect at)
{
    gdk_draw_pixmap(backdrop_widget->window, gc, picture, 0, 0, at.x, at.y, at.width, at.height);
    gdk_draw_pixmap(backdrop_picture(), gc, picture, 0, 0, at.x, at.y, at.width, at.height);
}

/* The look for a pointer at (px, py): pressed only while button 1 is down
 * right now, whatever the event said. */
static int look_for_pointer(const Hotspot *h, double px, double py)
{
    if (!is_inside(h, px, py))
        return LOOK_NORMAL;
    GdkModifierType buttons;
    gdk_window_get_pointer(backdrop_widget->window, NULL, NULL, &buttons);
    return (buttons & GDK_BUTTON1_MASK) ? LOOK_PRESSED : LOOK_POINTER_OVER;
}

void update_hotspot(int index, double px, double py)
{
    Hotspot *h = &hotspot_table[index];
    int look = look_for_pointer(h, px, py);
    if (look == h->state)
        return;
    h->state = look;
    redraw_hotspot(index);
}

/* Gives a button a look and redraws it, with the focus mark when it has
 * the focus: the focus decides the looks while its mark shows. */
static void show_hotspot(int index, int look)
{
    hotspot_table[index].state = look;
    redraw_hotspot(index);
    // A tooltip shown from the keyboard (Ctrl+F1) follows the focus.
    gtk_widget_trigger_tooltip_query(backdrop_widget);
}

gboolean animate_backdrop(gpointer)
{
    // Hidden while a game starts: nothing to show, nothing to spend.
    if (!GTK_WIDGET_VISIBLE(gtk_widget_get_toplevel(backdrop_widget)))
        return TRUE;
    GdkGC *gc = gdk_gc_new(backdrop_widget->window);
    draw_on_backdrop(gc, animation_frame_picture(anim_frame),
                     table_to_window(ANIM_X, ANIM_Y, ANIM_SIZE, ANIM_SIZE));
    anim_frame = anim_frame + 1 > ANIM_FRAME_COUNT - 1 ? 0 : anim_frame + 1;

    // On for 21 ticks, off for 2: off at ticks 21, 44, ..., on at 23, 46, ...
    GdkPixmap *light = NULL;
    light_counter++;
    if (light_counter == 0) {
        light = light_picture(true);
    } else if (light_counter > LIGHT_OFF_AFTER) {
        light_counter = -LIGHT_OFF_TICKS;
        light = light_picture(false);
    }
    if (light) {
        // In the top right corner, whatever the window's width.
        double x = window_to_table(backdrop_widget->allocation.width) - (double)LIGHT_WIDTH;
        draw_on_backdrop(gc, light, table_to_window(x, 0, LIGHT_WIDTH, LIGHT_HEIGHT));
    }
    g_object_unref(gc);
    return TRUE;
}

void scale_backdrop(void)
{
    if (launcher_scale() == SCALE_ONE)
        return;
    GtkWidget *area = gtk_bin_get_child(GTK_BIN(_widget("MainWindow")));
    int width, height;
    gtk_widget_get_size_request(area, &width, &height);
    if (width > 0 && height > 0) {
        WindowRect size = table_to_window(0, 0, width, height);
        gtk_widget_set_size_request(area, size.width, size.height);
    }
}

/* Tooltips, without the motion hints that the toolkit asks for with them:
 * every motion must reach the buttons as an event. Once realised, so that
 * realising does not ask for the hints again. */
static void enable_tooltips(GtkWidget *widget)
{
    gtk_widget_set_has_tooltip(widget, TRUE);
    gdk_window_set_events(widget->window, (GdkEventMask)(gdk_window_get_events(widget->window) &
                                                         ~GDK_POINTER_MOTION_HINT_MASK));
}

/* The hit test of every button for a pointer at (x, y) of the window. */
static void update_every_hotspot(double x, double y)
{
    double px = window_to_table(x), py = window_to_table(y);
    for (int i = 0; i < BUTTON_COUNT; i++)
        update_hotspot(i, px, py);
}

/* ---- handlers ---- */

extern "C" {

void on_backdrop_realize(GtkWidget *widget, gpointer)
{
    static const FocusListener drawing = {show_hotspot, NULL, NULL};
    GtkWidget *main_window = _widget("MainWindow");
    listen_to_focus(&drawing);
    backdrop_widget = widget;
    place_hotspots();
    load_first_paint_pictures(main_window->window);
    gdk_window_set_functions(main_window->window, (GdkWMFunction)WINDOW_FUNCTIONS);
    gtk_widget_add_events(widget, BACKDROP_EVENTS);
    anim_timer = gtk_timeout_add(TICK_MS, animate_backdrop, NULL);
}

gboolean on_backdrop_expose_event(GtkWidget *widget, GdkEventExpose *, gpointer)
{
    static bool painted;
    if (!pixmaps_loaded)
        return FALSE;
    int width = widget->allocation.width, height = widget->allocation.height;
    GdkGC *gc = gdk_gc_new(widget->window);
    gdk_draw_pixmap(widget->window, gc, backdrop_picture(), 0, 0, 0, 0, width, height);
    for (int i = 0; i < BUTTON_COUNT; i++)
        draw_hotspot(i, widget->window, gc, true);
    draw_backdrop_legend(widget, widget->window, width, height);
    g_object_unref(gc);
    // What the first paint does not show is loaded after it, and game
    // controllers and screen readers are looked for once the window is on
    // the screen, so that its first paint does not wait for them.
    if (!painted) {
        painted = true;
        load_other_pictures_when_idle();
        enable_tooltips(widget);
        start_controllers_later();
        watch_screen_readers();
    }
    return FALSE;
}

/* The window's size is fixed; should it change all the same, all of it is
 * painted again. Before the window shows there is nothing to paint: its
 * first expose follows. */
gboolean on_backdrop_configure_event(GtkWidget *widget, GdkEventConfigure *, gpointer)
{
    gtk_widget_queue_draw(widget);
    return FALSE;
}

/* Any use of the pointer gives it the looks back from the focus. */
gboolean on_backdrop_motion_notify_event(GtkWidget *, GdkEventMotion *event, gpointer)
{
    hide_focus();
    update_every_hotspot(event->x, event->y);
    return FALSE;
}

gboolean on_backdrop_button_press_event(GtkWidget *, GdkEventButton *event, gpointer)
{
    hide_focus();
    if (event->button == 1)
        update_every_hotspot(event->x, event->y);
    return FALSE;
}

/* A click completes on the button that looked pressed just before the
 * release and, with the pointer still on it, looks pointed-at after it. */
gboolean on_backdrop_button_release_event(GtkWidget *, GdkEventButton *event, gpointer)
{
    hide_focus();
    if (event->button != 1)
        return FALSE;
    double x = window_to_table(event->x), y = window_to_table(event->y);
    int pressed = -1;
    for (int i = 0; i < BUTTON_COUNT; i++) {
        if (hotspot_table[i].state == LOOK_PRESSED)
            pressed = i;
        update_hotspot(i, x, y);
        if (hotspot_table[i].state == LOOK_POINTER_OVER && pressed == i)
            press_button(i);
    }
    return FALSE;
}

/* The keys the focus takes are claimed, so that the toolkit does not move
 * its own focus with them; the others go on as before. */
gboolean on_backdrop_key_press_event(GtkWidget *, GdkEventKey *event, gpointer)
{
    if (event->keyval == GDK_Escape)
        exit(0);
    return focus_key_press(event->keyval, event->state);
}

gboolean on_backdrop_key_release_event(GtkWidget *, GdkEventKey *event, gpointer)
{
    return focus_key_release(event->keyval);
}

/* Each button has its own tooltip, over its own area: the pointer's, or
 * the focused button's when tooltips are shown from the keyboard. */
gboolean on_backdrop_query_tooltip(GtkWidget *, gint x, gint y, gboolean keyboard_mode,
                                   GtkTooltip *tooltip, gpointer)
{
    if (!pixmaps_loaded)
        return FALSE;
    int index = -1;
    if (keyboard_mode) {
        index = focused_button();
    } else {
        double px = window_to_table(x), py = window_to_table(y);
        for (int i = 0; i < BUTTON_COUNT && index < 0; i++)
            if (is_inside(&hotspot_table[i], px, py))
                index = i;
    }
    if (index < 0)
        return FALSE;
    WindowRect at = hotspot_in_window(index);
    GdkRectangle area = {at.x, at.y, at.width, at.height};
    gtk_tooltip_set_text(tooltip, button_tooltip(index));
    gtk_tooltip_set_tip_area(tooltip, &area);
    return TRUE;
}
}
