// Play. The terminal's command runs in the background, so the shell accepts
// it even when the program it names is missing: the terminal for a
// dedicated server is looked up in PATH first, and a missing one is said
// out loud instead of the click silently doing nothing.
#include "app/play.h"
#include "core/game_location.h"
#include "core/i18n.h"
#include "core/join_path.h"
#include "core/launch_settings.h"
#include "core/shell_word.h"
#include "look/dialogs.h"
#include "look/widgets.h"
#include "options/options.h"
#include "system/game_run.h"

#include <glib.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

static const char GAME_START_FAILED[] = N_("Error running Tharnax!");
static const char COMMAND_LINE_TOO_LONG[] =
    N_("The command line for Tharnax is too long. Please use shorter paths in the options.");

// The dedicated server's window title, in the player's language.
static const char TERMINAL_TITLE[] = N_("Tharnax Dedicated Server");

enum { GAME_COMMAND_SIZE = LAUNCH_COMMAND_SIZE + 200 };

/* The game may have been removed or changed since the launcher found it. */
static int game_is_still_executable(void)
{
    char path[PATH_MAX];
    if (join_path(path, sizeof path, game_dir, game_exe_name) && test_exec_file(path))
        return 1;
    fprintf(stderr, _("tharnaxlaunch: the game %s%s is no longer executable\n"), game_dir,
            game_exe_name);
    return 0;
}

/* The terminal window for a dedicated server, or NULL when there is none. */
static const char *dedicated_server_terminal(void)
{
    if (is_in_path("xterm"))
        return "xterm";
    if (is_in_path("x-terminal-emulator")) {
        fputs(_("tharnaxlaunch: xterm not found in PATH, using x-terminal-emulator\n"), stderr);
        return "x-terminal-emulator";
    }
    fputs(_("tharnaxlaunch: no terminal (xterm or x-terminal-emulator) found in PATH\n"), stderr);
    return NULL;
}

void launch_game(void)
{
    const LaunchSettings *settings = current_settings();
    char game_path[PATH_MAX], launch_command[LAUNCH_COMMAND_SIZE];
    if (!join_path(game_path, sizeof game_path, game_dir, game_exe_name) ||
        !build_launch_command(settings, game_path, launch_command, sizeof launch_command)) {
        fputs(_("tharnaxlaunch: the game's command line is too long\n"), stderr);
        do_message_box(_(COMMAND_LINE_TOO_LONG));
        return;
    }
    if (!game_is_still_executable()) {
        do_message_box(_(GAME_START_FAILED));
        return;
    }
    char command[GAME_COMMAND_SIZE] = "";
    char name[128] = "Tharnax";
    int fits = 1;
    // The mode decides, not the line: a path may well hold "--dedicated".
    if (settings->dedicated) {
        const char *terminal = dedicated_server_terminal();
        if (!terminal) {
            do_message_box(_(GAME_START_FAILED));
            return;
        }
        snprintf(name, sizeof name, _("The dedicated server's terminal (%s)"), terminal);
        fits = append_text(command, sizeof command, terminal) &&
               append_text(command, sizeof command, " -T ") &&
               append_shell_word(command, sizeof command, _(TERMINAL_TITLE)) &&
               append_text(command, sizeof command, " -e ");
    }
    fits = fits && append_text(command, sizeof command, launch_command);
    if (!fits || !run_game(command, name))
        do_message_box(_(GAME_START_FAILED));
}

int run_game(const char *command, const char *name)
{
    static int watching; // a game is starting; Play does nothing meanwhile
    if (watching)
        return 1;
    GameRun run;
    if (!start_game(command, name, &run))
        return 0;
    watching = 1;
    GtkWidget *main_window = _widget("MainWindow");
    gtk_widget_hide(main_window);
    if (watch_game(&run) == GAME_UNDER_WAY)
        exit(0);
    // The window comes back first, without the focus: the message over it
    // takes that.
    gtk_window_set_focus_on_map(GTK_WINDOW(main_window), FALSE);
    gtk_widget_show(main_window);
    char *report = report_early_end(&run, name);
    do_message_box_of_lines(report); // the game's lines read as lines
    g_free(report);
    gtk_window_set_focus_on_map(GTK_WINDOW(main_window), TRUE);
    // The player may play again once the message is dismissed.
    watching = 0;
    return 1;
}
