// The launcher's start-up: its identity, the support library, the settings
// file (settings_file.cpp) and the interface description with its handlers.
#include "backdrop_accessible.h"
#include "i18n.h"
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
    vorn_setgamename("tharnax", THARNAX_VERSION, "Tharnax launcher for Linux");
    // May end the process: --help, --version, the maker's tools, unknown options.
    vorn_initialize(argc, argv, THARNAX_VERSION);
    init_translations(); // the data directory is known; the settings' notices are not yet
    open_ini_file();
}

void load_interface(void)
{
    char path[PATH_BUFFER_SIZE];
    // Building the interface may already ask for the backdrop's accessible.
    install_backdrop_accessible();
    if (join_path(path, sizeof path, vorn_getdatapath(), INTERFACE_FILE_NAME))
        xml_obj = glade_xml_new(path, NULL, TRANSLATION_DOMAIN);
    if (!xml_obj) {
        fprintf(stderr, "Something bad happened while creating the interface!");
        exit(EXIT_INTERFACE_BROKEN);
    }
    glade_xml_signal_autoconnect(xml_obj);
}

extern "C" gboolean on_MainWindow_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    exit(0); // nothing is saved on the way out
}
