#include "launcher_start_up.h"
#include "backdrop.h"
#include "launcher.h"
#include "scale.h"
#include "startup.h"

void launcher_start_up(int *argc, char ***argv)
{
    gtk_init(argc, argv);
    glade_init();
    init_launcher(*argc, *argv);
    init_launcher_scale(); // before any dialog can show: they follow it
    load_interface();
    scale_backdrop();
}
