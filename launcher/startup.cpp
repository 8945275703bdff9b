// The launcher's start-up: its identity, the support library, the settings
// file (settings_file.cpp) and the interface description with its handlers.
#include "launcher.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

GladeXML *xml_obj;

static const char INTERFACE_FILE_NAME[] = "tharnaxlaunch.glade";

enum { PATH_BUFFER_SIZE = 4096 };

int join_path(char *buf, size_t size, const char *dir, const char *name)
{
    size_t length = strlen(dir);
    const char *separator = length > 0 && dir[length - 1] == '/' ? "" : "/";
    int n = snprintf(buf, size, "%s%s%s", dir, separator, name);
    return n >= 0 && (size_t)n < size;
}

void init_launcher(int argc, char **argv)
{
    vorn_setgamename("tharnax", "1.4.0", "Tharnax launcher for Linux");
    // May end the process: --help, --version, the maker's tools, unknown options.
    vorn_initialize(argc, argv, "1.4.0");
    open_ini_file();
}

void load_interface(void)
{
    init_dialog_style();
    char path[PATH_BUFFER_SIZE];
    if (join_path(path, sizeof path, vorn_getdatapath(), INTERFACE_FILE_NAME))
        xml_obj = glade_xml_new(path, NULL, NULL);
    if (!xml_obj) {
        fprintf(stderr, "Something bad happened while creating the interface!");
        exit(EXIT_INTERFACE_BROKEN);
    }
    glade_xml_signal_autoconnect(xml_obj);
    prepare_dialogs();
}

extern "C" gboolean on_MainWindow_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    exit(0); // nothing is saved on the way out
}
