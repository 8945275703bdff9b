// A tooltip window of the launcher's own, as the toolkit's places its
// keyboard tooltips below the whole window instead of at the button. It
// looks like the toolkit's: the same widget name, the theme's "tooltip"
// box and a label.
#include "window/focus_tooltip.h"
#include "core/buttons.h"
#include "look/scale.h"
#include "look/widgets.h"
#include "window/focus.h"
#include "window/hotspots.h"

#include <gtk/gtk.h>

enum {
    TOOLTIP_BORDER = 4, // at 1, as the toolkit's
    TOOLTIP_GAP = 4,    // between the button and the tooltip
};

static GtkWidget *tip_window, *tip_label;
static guint tip_timer;
static int tip_button = -1;

static gboolean paint_tooltip(GtkWidget *window, GdkEventExpose *, gpointer)
{
    gtk_paint_flat_box(window->style, window->window, GTK_STATE_NORMAL, GTK_SHADOW_OUT, NULL,
                       window, "tooltip", 0, 0, window->allocation.width,
                       window->allocation.height);
    return FALSE;
}

static void create_tooltip_window(void)
{
    tip_window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(tip_window, "gtk-tooltip"); // the theme's tooltip style
    gtk_window_set_title(GTK_WINDOW(tip_window), "Tharnax Tooltip");
    gtk_window_set_type_hint(GTK_WINDOW(tip_window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_widget_set_app_paintable(tip_window, TRUE);
    gtk_window_set_resizable(GTK_WINDOW(tip_window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(tip_window), scaled_length(TOOLTIP_BORDER));
    tip_label = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(tip_window), tip_label);
    gtk_widget_show(tip_label);
    g_signal_connect(tip_window, "expose-event", G_CALLBACK(paint_tooltip), NULL);
}

/* Below the button, centred on it, or above it near the screen's bottom;
 * within the monitor either way. */
static void place_tooltip(int index)
{
    GtkWidget *area = gtk_bin_get_child(GTK_BIN(_widget("MainWindow")));
    WindowRect at = hotspot_in_window(index);
    int origin_x, origin_y;
    gdk_window_get_origin(area->window, &origin_x, &origin_y);
    GtkRequisition size;
    gtk_widget_size_request(tip_window, &size);
    GdkScreen *screen = gtk_widget_get_screen(area);
    GdkRectangle monitor;
    gdk_screen_get_monitor_geometry(
        screen, gdk_screen_get_monitor_at_window(screen, area->window), &monitor);
    int gap = scaled_length(TOOLTIP_GAP);
    int x = origin_x + at.x + at.width / 2 - size.width / 2;
    int y = origin_y + at.y + at.height + gap;
    if (y + size.height > monitor.y + monitor.height)
        y = origin_y + at.y - gap - size.height;
    x = CLAMP(x, monitor.x, monitor.x + monitor.width - size.width);
    gtk_window_move(GTK_WINDOW(tip_window), x, y);
}

static gboolean show_tooltip(gpointer)
{
    tip_timer = 0;
    GtkWidget *main_window = _widget("MainWindow");
    // Not under a dialog, nor while the window is away.
    if (tip_button < 0 || focused_button() != tip_button || gtk_grab_get_current() ||
        !GTK_WIDGET_VISIBLE(main_window))
        return FALSE;
    if (!tip_window)
        create_tooltip_window();
    gtk_label_set_text(GTK_LABEL(tip_label), button_tooltip(tip_button));
    gtk_window_set_screen(GTK_WINDOW(tip_window), gtk_widget_get_screen(main_window));
    place_tooltip(tip_button);
    gtk_widget_show(tip_window);
    return FALSE;
}

void hide_focus_tooltip(void)
{
    if (tip_timer)
        g_source_remove(tip_timer);
    tip_timer = 0;
    tip_button = -1;
    if (tip_window)
        gtk_widget_hide(tip_window);
}

/* The focus now rests on button index (-1: on none). */
static void rest_focus_tooltip(int index)
{
    hide_focus_tooltip();
    gboolean enabled = TRUE;
    gint delay = 500;
    g_object_get(gtk_settings_get_default(), "gtk-enable-tooltips", &enabled,
                 "gtk-tooltip-timeout", &delay, NULL);
    if (index < 0 || !enabled)
        return;
    tip_button = index;
    tip_timer = g_timeout_add((guint)delay, show_tooltip, NULL);
}

void install_focus_tooltip(void)
{
    static const FocusListener tooltip = {NULL, NULL, rest_focus_tooltip};
    listen_to_focus(&tooltip);
}
