// tharnaxlaunch: the Tharnax launcher.
#include "dialogs.h"
#include "game_location.h"
#include "launcher.h"
#include "startup.h"
#include "settings_file.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    setbuf(stdout, NULL);
    setbuf(stderr, NULL);
    gtk_set_locale();
    launcher_start_up(&argc, &argv);
    // A missing game ends the launcher before its window shows.
    determine_tharnax_path();
    gtk_widget_show(_widget("MainWindow"));
    show_settings_notice(); // a damaged or unusable settings file, if there was one
    gtk_main();
    return 0;
}
