// The launcher's start-up: its identity, the support library, the settings
// file (settings_file.cpp), the interface description with its handlers,
// the callbacks between the layers (wiring.cpp), and what the player is
// told before the first click: a game that is missing, a settings file
// that could not be used, a crash of the game since the last start.
#include "app/startup.h"
#include "app/wiring.h"
#include "core/crash_report.h"
#include "core/exit_status.h"
#include "core/game_location.h"
#include "core/i18n.h"
#include "core/join_path.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "look/widgets.h"
#include "options/options.h"
#include "system/settings_file.h"
#include "window/backdrop.h"
#include "window/backdrop_accessible.h"

#include <stdio.h>
#include <stdlib.h>

static const char INTERFACE_FILE_NAME[] = "tharnaxlaunch.glade";

enum { PATH_BUFFER_SIZE = 4096 };

void init_launcher(int argc, char **argv)
{
    vorn_setgamename("tharnax", THARNAX_VERSION, "Tharnax launcher for Linux");
    // May end the process: --help, --version, the maker's tools, unknown options.
    vorn_initialize(argc, argv, THARNAX_VERSION);
    init_translations(); // the data directory is known; the settings' notices are not yet
    open_ini_file();
    read_current_settings();
}

void load_interface(void)
{
    init_dialog_style();
    char path[PATH_BUFFER_SIZE];
    // Building the interface may already ask for the backdrop's accessible.
    install_backdrop_accessible();
    if (join_path(path, sizeof path, vorn_getdatapath(), INTERFACE_FILE_NAME))
        xml_obj = glade_xml_new(path, NULL, TRANSLATION_DOMAIN);
    if (!xml_obj) {
        fputs(_("Something bad happened while creating the interface!"), stderr);
        exit(EXIT_INTERFACE_BROKEN);
    }
    glade_xml_signal_autoconnect(xml_obj);
    prepare_dialogs();
    prepare_options_dialog();
}

extern "C" gboolean on_MainWindow_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    exit(0); // nothing is saved on the way out
}

void launcher_start_up(int *argc, char ***argv)
{
    gtk_init(argc, argv); // takes GTK+'s own options, such as --display, out of argv
    glade_init();
    init_launcher(*argc, *argv);
    wire_launcher();
    init_launcher_scale(); // before any dialog can show: they follow it
    load_interface();
    scale_backdrop();
}

char *determine_tharnax_path(void)
{
    char *dir = find_game();
    if (!dir) {
        do_message_box(_("Couldn't find \"tharnax\" in your path.\n"
                         " Please make sure that it is installed."));
        exit(EXIT_GAME_NOT_FOUND);
    }
    return dir;
}

void show_settings_notice(void)
{
    char text[SETTINGS_NOTICE_SIZE];
    if (take_settings_notice(text, sizeof text))
        do_message_box(text);
}

void show_crash_report_notice(void)
{
    CrashReport report;
    if (!find_untold_crash_report(vorn_getprefpath(), &report))
        return;
    // Told once: a report that cannot be marked as told is not shown at
    // every start, but said on standard error.
    if (!remember_crash_report_told(vorn_getprefpath(), &report)) {
        fprintf(stderr, _("tharnaxlaunch: the game has crashed, its report is %s\n"), report.path);
        return;
    }
    char text[CRASH_NOTICE_SIZE];
    crash_report_notice(&report, text, sizeof text);
    do_message_box(text);
}

void show_launcher_window(void)
{
    determine_tharnax_path();
    gtk_widget_show(_widget("MainWindow"));
    show_settings_notice();
    show_crash_report_notice();
}
