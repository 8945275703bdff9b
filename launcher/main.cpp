// tharnaxlaunch: the Tharnax launcher.
#include "backdrop.h"
#include "dialogs.h"
#include "game_location.h"
#include "launcher.h"
#include "startup.h"
#include "settings_file.h"
#include "scale.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    setbuf(stdout, NULL);
    setbuf(stderr, NULL);
    gtk_set_locale();
    gtk_init(&argc, &argv); // takes GTK+'s own options, such as --display, out of argv
    glade_init();
    init_launcher(argc, argv);
    init_launcher_scale(); // before any dialog can show: they follow it
    load_interface();
    scale_backdrop();
    // A missing game ends the launcher before its window shows.
    determine_tharnax_path();
    gtk_widget_show(_widget("MainWindow"));
    show_settings_notice(); // a damaged or unusable settings file, if there was one
    gtk_main();
    return 0;
}
