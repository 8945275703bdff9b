// tharnax (demo): a stand-in for the game, so that the launcher has something
// to start. In a window it shows the options it was started with and quits on
// a button; as a dedicated server (--dedicated) it prints them in its
// terminal and runs until it is interrupted.
#include <gtk/gtk.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static volatile sig_atomic_t interrupted;

static void stop_server(int)
{
    interrupted = 1;
}

static int is_dedicated(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--dedicated") == 0)
            return 1;
    return 0;
}

static int run_dedicated_server(int argc, char **argv)
{
    printf("Tharnax dedicated server (demo)\nStarted with:");
    for (int i = 1; i < argc; i++)
        printf(" %s", argv[i]);
    printf("\nRunning; press Ctrl+C to stop.\n");
    fflush(stdout);
    signal(SIGINT, stop_server);
    signal(SIGTERM, stop_server);
    while (!interrupted)
        pause();
    printf("Server stopped.\n");
    return 0;
}

/* One line per option, with its value on the same line. */
static gchar *describe_options(int argc, char **argv)
{
    GString *text = g_string_new(NULL);
    for (int i = 1; i < argc; i++) {
        if (text->len > 0 && strncmp(argv[i], "--", 2) == 0)
            g_string_append_c(text, '\n');
        else if (text->len > 0)
            g_string_append_c(text, ' ');
        g_string_append(text, argv[i][0] ? argv[i] : "''");
    }
    if (text->len == 0)
        g_string_append(text, "(no options)");
    return g_string_free(text, FALSE);
}

static int run_game_window(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tharnax (demo game)");
    gtk_container_set_border_width(GTK_CONTAINER(window), 16);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *box = gtk_vbox_new(FALSE, 10);
    GtkWidget *title = gtk_label_new(NULL);
    gtk_label_set_markup(GTK_LABEL(title),
                         "<span size=\"x-large\" weight=\"bold\">Tharnax</span>\n"
                         "This demo stands in for the game. It was started with:");
    gchar *described = describe_options(argc, argv);
    GtkWidget *options = gtk_label_new(described);
    g_free(described);
    gtk_label_set_selectable(GTK_LABEL(options), TRUE);
    gtk_misc_set_alignment(GTK_MISC(options), 0, 0);
    GtkWidget *quit = gtk_button_new_with_label("Quit");
    g_signal_connect_swapped(quit, "clicked", G_CALLBACK(gtk_widget_destroy), window);

    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), options, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), quit, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(quit);
    gtk_main();
    return 0;
}

int main(int argc, char **argv)
{
    if (is_dedicated(argc, argv))
        return run_dedicated_server(argc, argv);
    return run_game_window(argc, argv);
}
