// tharnaxlaunch: the Tharnax launcher.
#include "app/startup.h"

#include <gtk/gtk.h>
#include <stdio.h>

// Unbuffers standard output and error, starts the launcher, shows its window and hands control to
// the GTK+ main loop.
int main(int argc, char **argv)
{
    setbuf(stdout, NULL);
    setbuf(stderr, NULL);
    gtk_set_locale();
    launcher_start_up(&argc, &argv);
    show_launcher_window();
    gtk_main();
    return 0;
}
