// The floor for the launcher's start-up time: a bare GTK+ 2 program that
// builds the launcher's interface description, shows its main window and
// paints the backdrop picture into it, and does nothing else. It connects
// none of the launcher's handlers (the description's handler names stay
// unconnected) and loads no other picture. At scale 2 its window is twice
// the size and the picture is the 2x backdrop. It reads the picture with
// GDK's own XPM file reader, or with --launcher-reader the way the launcher
// reads its pictures, which is the floor for the launcher's way.
//   bench_bare_window DATA_DIR [1|2] [--launcher-reader]
// DATA_DIR holds tharnaxlaunch.glade and pixmaps/, as beside the launcher.
#include "system/xpm_file.h"

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { PATH_SIZE = 4096 };

static const char *data_dir;
static int scale = 1;
static bool launcher_reader;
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
    data_path(path, sizeof path, scale == 2 ? "pixmaps/2x/backdrop.xpm" : "pixmaps/backdrop.xpm");
    if (launcher_reader) {
        GdkPixbuf *picture = read_xpm_picture(path);
        if (picture) {
            int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
            backdrop = gdk_pixmap_new(main_window->window, width, height, -1);
            gdk_draw_pixbuf(backdrop, NULL, picture, 0, 0, 0, 0, width, height,
                            GDK_RGB_DITHER_NORMAL, 0, 0);
            g_object_unref(picture);
        }
    } else {
        backdrop = gdk_pixmap_create_from_xpm(main_window->window, NULL, NULL, path);
    }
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
    launcher_reader = argc > 1 && strcmp(argv[argc - 1], "--launcher-reader") == 0;
    if (launcher_reader)
        argc--;
    if (argc < 2 || argc > 3 ||
        (argc == 3 && strcmp(argv[2], "1") != 0 && strcmp(argv[2], "2") != 0)) {
        fprintf(stderr, "usage: bench_bare_window DATA_DIR [1|2] [--launcher-reader]\n");
        return 2;
    }
    data_dir = argv[1];
    scale = argc == 3 ? atoi(argv[2]) : 1;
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
    if (scale == 2) {
        int width, height;
        gtk_widget_get_size_request(area, &width, &height);
        gtk_widget_set_size_request(area, 2 * width, 2 * height);
    }
    g_signal_connect(area, "realize", G_CALLBACK(on_backdrop_realized), NULL);
    g_signal_connect(area, "expose_event", G_CALLBACK(on_backdrop_exposed), NULL);
    gtk_widget_show(main_window);
    gtk_main();
    return 0;
}
