// The floor for the launcher's start-up time: a bare GTK+ 2 program that
// builds the launcher's interface description, shows its main window and
// paints the backdrop picture into it, and does nothing else. It connects
// none of the launcher's handlers (the description's handler names stay
// unconnected) and loads no other picture.
//   bench_bare_window DATA_DIR
// DATA_DIR holds tharnaxlaunch.glade and pixmaps/, as beside the launcher.
#include <glade/glade.h>
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

enum { PATH_SIZE = 4096 };

static const char *data_dir;
static GtkWidget *main_window;
static GdkPixmap *backdrop;

// Fills path with DATA_DIR/name; ends the program when it does not fit.
static void data_path(char *path, size_t size, const char *name)
{
    int n = snprintf(path, size, "%s/%s", data_dir, name);
    if (n < 0 || (size_t)n >= size) {
        fprintf(stderr, "bench_bare_window: data path too long\n");
        exit(2);
    }
}

static void on_backdrop_realized(GtkWidget *, gpointer)
{
    char path[PATH_SIZE];
    data_path(path, sizeof path, "pixmaps/backdrop.xpm");
    backdrop = gdk_pixmap_create_from_xpm(main_window->window, NULL, NULL, path);
    if (!backdrop) {
        fprintf(stderr, "bench_bare_window: cannot load %s\n", path);
        exit(2);
    }
}

static gboolean on_backdrop_exposed(GtkWidget *widget, GdkEventExpose *, gpointer)
{
    gdk_draw_pixmap(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], backdrop, 0, 0, 0, 0,
                    widget->allocation.width, widget->allocation.height);
    return FALSE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "usage: bench_bare_window DATA_DIR\n");
        return 2;
    }
    data_dir = argv[1];
    char path[PATH_SIZE];
    data_path(path, sizeof path, "tharnaxlaunch.glade");
    GladeXML *xml = glade_xml_new(path, NULL, NULL);
    if (!xml) {
        fprintf(stderr, "bench_bare_window: cannot build %s\n", path);
        return 2;
    }
    main_window = glade_xml_get_widget(xml, "MainWindow");
    GtkWidget *area = glade_xml_get_widget(xml, "backdrop");
    if (!main_window || !area) {
        fprintf(stderr, "bench_bare_window: MainWindow or backdrop missing\n");
        return 2;
    }
    g_signal_connect(area, "realize", G_CALLBACK(on_backdrop_realized), NULL);
    g_signal_connect(area, "expose_event", G_CALLBACK(on_backdrop_exposed), NULL);
    gtk_widget_show(main_window);
    gtk_main();
    return 0;
}
