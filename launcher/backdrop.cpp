// The backdrop: a painted picture with ten image buttons, a light that
// blinks and a small animation. Full repaints are composed off-screen in a
// back buffer and copied in one go; between them only what changed is drawn:
// one button, the animation's square, the light. Positions are the table's;
// the window is drawn at the launcher's scale, and pointer positions are
// taken back to the table's pixels before any hit test.
#include "backdrop.h"
#include "launcher.h"
#include "scale.h"
#include "scaled_picture.h"
#include "xpm_file.h"

#include <gdk/gdkkeysyms.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    ANIM_X = 246,
    ANIM_Y = 148,
    ANIM_SIZE = 64,
    LIGHT_WIDTH = 160,
    LIGHT_HEIGHT = 45,
    LIGHT_OFF_AFTER = 20, // ticks of light before it goes off
    LIGHT_OFF_TICKS = 2,
    TICK_MS = 100,
    // GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE: no resizing or maximising.
    WINDOW_FUNCTIONS = 44,
    // Exposure, every kind of motion (no hints), buttons, keys, entering and leaving.
    BACKDROP_EVENTS = 16374,
};

// The buttons in action order; each has base + ".xpm", "m.xpm" (pointer
// over it) and "d.xpm" (pressed).
static const struct {
    const char *base;
    double x, y;
    int width, height;
} hotspot_layout[HOTSPOT_COUNT] = {
    {"play", 48, 102, 170, 48},    {"setup", 48, 153, 170, 48}, {"updates", 48, 203, 170, 48},
    {"readme", 341, 102, 170, 48}, {"faq", 340, 153, 170, 48},  {"uninstall", 340, 203, 170, 48},
    {"ombrix", 54, 262, 173, 112}, {"vorn", 251, 310, 57, 57},  {"yvrel", 332, 262, 173, 112},
    {"power", 410, 385, 120, 33},
};

// The order the buttons' pictures are loaded in, which decides which missing
// file is reported first.
static const int hotspot_load_order[HOTSPOT_COUNT] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9};

Hotspot hotspot_table[HOTSPOT_COUNT];
int anim_frame;
int light_counter;
int pixmaps_loaded;
guint anim_timer;

static GtkWidget *backdrop_widget;
static GdkPixmap *back_buffer;
static GdkPixmap *backdrop_pixmap;
static GdkPixmap *light_on_pixmap;
static GdkPixmap *light_off_pixmap;
static GdkPixmap *anim_frames[ANIM_FRAME_COUNT];

/* ---- loading ---- */

static void fail_to_load(const gchar *path)
{
    fprintf(stderr, "Could not load pixmap [%s]!\n", path);
    exit(EXIT_PIXMAP_MISSING);
}

/* Loads a picture of the set in use and makes it ready for the window: drawn
 * over backdrop (the set's backdrop picture) at (x, y) of the table, or the
 * backdrop itself when that is null. The picture itself is handed back
 * through decoded when asked for, else freed. */
static GdkPixmap *read_pixmap_file(const char *name, GdkPixbuf *backdrop, double x, double y,
                                   GdkPixbuf **decoded = NULL)
{
    GtkWidget *main_window = _widget("MainWindow");
    const char *data = vorn_getdatapath();
    size_t length = strlen(data);
    const char *separator = length > 0 && data[length - 1] == '/' ? "" : "/";
    gchar *path = g_strconcat(data, separator, picture_set_dir(), name, NULL);
    GdkPixbuf *picture = read_xpm_picture(path);
    if (!picture)
        fail_to_load(path);
    GdkPixmap *pixmap = picture_for_window(main_window->window, picture, backdrop, x, y);
    if (!pixmap)
        fail_to_load(path);
    g_free(path);
    if (decoded)
        *decoded = picture;
    else
        g_object_unref(picture);
    return pixmap;
}

static void load_backdrop_pixmaps(void)
{
    GdkPixbuf *backdrop;
    backdrop_pixmap = read_pixmap_file("backdrop.xpm", NULL, 0, 0, &backdrop);
    // The light hangs in the top right corner.
    double light_x = gdk_pixbuf_get_width(backdrop) / picture_set_factor() - LIGHT_WIDTH;
    light_on_pixmap = read_pixmap_file("lighton.xpm", backdrop, light_x, 0);
    light_off_pixmap = read_pixmap_file("lightoff.xpm", backdrop, light_x, 0);
    for (int i = 0; i < ANIM_FRAME_COUNT; i++) {
        char name[100];
        snprintf(name, sizeof name, "anim%d.xpm", i);
        anim_frames[i] = read_pixmap_file(name, backdrop, ANIM_X, ANIM_Y);
    }
    static const char *const look_suffix[3] = {".xpm", "m.xpm", "d.xpm"};
    for (int index : hotspot_load_order) {
        Hotspot *h = &hotspot_table[index];
        for (int look = 0; look < 3; look++) {
            gchar *name = g_strconcat(hotspot_layout[index].base, look_suffix[look], NULL);
            h->pixmaps[look] =
                read_pixmap_file(name, backdrop, hotspot_layout[index].x, hotspot_layout[index].y);
            g_free(name);
        }
        h->x = hotspot_layout[index].x;
        h->y = hotspot_layout[index].y;
        h->width = hotspot_layout[index].width;
        h->height = hotspot_layout[index].height;
        h->state = LOOK_NORMAL;
    }
    g_object_unref(backdrop);
    pixmaps_loaded = 1;
}

/* ---- drawing ---- */

static void draw_hotspot(int index, GdkDrawable *drawable, GdkGC *gc)
{
    const Hotspot *h = &hotspot_table[index];
    WindowRect at = table_to_window(h->x, h->y, h->width, h->height);
    gdk_draw_pixmap(drawable, gc, h->pixmaps[h->state], 0, 0, at.x, at.y, at.width, at.height);
}

/* Draws a picture on the window and into the backdrop picture, so that the
 * next full repaint shows it too. */
static void draw_on_backdrop(GdkGC *gc, GdkPixmap *picture, WindowRect at)
{
    gdk_draw_pixmap(backdrop_widget->window, gc, picture, 0, 0, at.x, at.y, at.width, at.height);
    gdk_draw_pixmap(backdrop_pixmap, gc, picture, 0, 0, at.x, at.y, at.width, at.height);
}

/* The look for a pointer at (px, py): pressed only while button 1 is down
 * right now, whatever the event said. Edges count as inside. */
static int look_for_pointer(const Hotspot *h, double px, double py)
{
    int inside = h->x <= px && px <= h->x + h->width && h->y <= py && py <= h->y + h->height;
    if (!inside)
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
    GdkGC *gc = gdk_gc_new(backdrop_widget->window);
    draw_hotspot(index, backdrop_widget->window, gc);
    g_object_unref(gc);
}

gboolean animate_backdrop(gpointer)
{
    // Hidden while a game starts: nothing to show, nothing to spend.
    if (!GTK_WIDGET_VISIBLE(gtk_widget_get_toplevel(backdrop_widget)))
        return TRUE;
    GdkGC *gc = gdk_gc_new(backdrop_widget->window);
    draw_on_backdrop(gc, anim_frames[anim_frame],
                     table_to_window(ANIM_X, ANIM_Y, ANIM_SIZE, ANIM_SIZE));
    anim_frame = anim_frame + 1 > ANIM_FRAME_COUNT - 1 ? 0 : anim_frame + 1;

    // On for 21 ticks, off for 2: off at ticks 21, 44, ..., on at 23, 46, ...
    GdkPixmap *light = NULL;
    light_counter++;
    if (light_counter == 0) {
        light = light_on_pixmap;
    } else if (light_counter > LIGHT_OFF_AFTER) {
        light_counter = -LIGHT_OFF_TICKS;
        light = light_off_pixmap;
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

/* ---- handlers ---- */

extern "C" {

void on_backdrop_realize(GtkWidget *widget, gpointer)
{
    GtkWidget *main_window = _widget("MainWindow");
    backdrop_widget = widget;
    back_buffer =
        gdk_pixmap_new(widget->window, widget->allocation.width, widget->allocation.height, -1);
    if (!back_buffer) {
        fprintf(stderr, "Couldn't create back buffer!\n");
        exit(EXIT_NO_BACK_BUFFER);
    }
    load_backdrop_pixmaps();
    gdk_window_set_functions(main_window->window, (GdkWMFunction)WINDOW_FUNCTIONS);
    gtk_widget_add_events(widget, BACKDROP_EVENTS);
    anim_timer = gtk_timeout_add(TICK_MS, animate_backdrop, NULL);
    // The command line must exist before the player can click anything.
    load_options();
}

gboolean on_backdrop_expose_event(GtkWidget *widget, GdkEventExpose *, gpointer)
{
    if (!pixmaps_loaded)
        return FALSE;
    int width = widget->allocation.width, height = widget->allocation.height;
    GdkGC *gc = gdk_gc_new(widget->window);
    gdk_draw_pixmap(back_buffer, gc, backdrop_pixmap, 0, 0, 0, 0, width, height);
    for (int i = 0; i < HOTSPOT_COUNT; i++)
        draw_hotspot(i, back_buffer, gc);
    gdk_draw_pixmap(backdrop_widget->window, gc, back_buffer, 0, 0, 0, 0, width, height);
    g_object_unref(gc);
    return FALSE;
}

gboolean on_backdrop_configure_event(GtkWidget *widget, GdkEventConfigure *, gpointer)
{
    return on_backdrop_expose_event(widget, NULL, NULL);
}

gboolean on_backdrop_motion_notify_event(GtkWidget *, GdkEventMotion *event, gpointer)
{
    double x = window_to_table(event->x), y = window_to_table(event->y);
    for (int i = 0; i < HOTSPOT_COUNT; i++)
        update_hotspot(i, x, y);
    return FALSE;
}

gboolean on_backdrop_button_press_event(GtkWidget *, GdkEventButton *event, gpointer)
{
    double x = window_to_table(event->x), y = window_to_table(event->y);
    if (event->button == 1)
        for (int i = 0; i < HOTSPOT_COUNT; i++)
            update_hotspot(i, x, y);
    return FALSE;
}

/* A click completes on the button that looked pressed just before the
 * release and, with the pointer still on it, looks pointed-at after it. */
gboolean on_backdrop_button_release_event(GtkWidget *, GdkEventButton *event, gpointer)
{
    if (event->button != 1)
        return FALSE;
    double x = window_to_table(event->x), y = window_to_table(event->y);
    int pressed = -1;
    for (int i = 0; i < HOTSPOT_COUNT; i++) {
        if (hotspot_table[i].state == LOOK_PRESSED)
            pressed = i;
        update_hotspot(i, x, y);
        if (hotspot_table[i].state == LOOK_POINTER_OVER && pressed == i)
            run_action((unsigned int)i);
    }
    return FALSE;
}

gboolean on_backdrop_key_press_event(GtkWidget *, GdkEventKey *event, gpointer)
{
    if (event->keyval == GDK_Escape)
        exit(0);
    return FALSE;
}
}
