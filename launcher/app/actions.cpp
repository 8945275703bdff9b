// What the backdrop's buttons do: start the game (play.cpp), open the
// options, open web pages and the README in the browser, uninstall the
// game, quit. Each says how it went in a message box; the work itself is
// done below (the browser, the options dialog).
#include "app/actions.h"
#include "app/play.h"
#include "core/buttons.h"
#include "core/exit_status.h"
#include "core/game_location.h"
#include "core/i18n.h"
#include "core/join_path.h"
#include "core/shell_word.h"
#include "look/dialogs.h"
#include "options/options.h"
#include "system/browser.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

static const char BROWSER_FAILED[] = N_("Couldn't run Netscape! Make sure it's in your path!");
static const char UNINSTALL_FAILED[] = N_("Error while trying to uninstall!");
static const char UNINSTALL_DONE[] = N_("All gone.");
static const char INTERNAL_ERROR[] = N_("INTERNAL ERROR IN THARNAX LAUNCHER!");

enum {
    README_URL_SIZE = PATH_MAX + 100,
    // Quoting can turn each character into four ('\'').
    UNINSTALL_COMMAND_SIZE = 4 * PATH_MAX + 16,
};

static void open_page(const char *url)
{
    if (open_url(url) != 0)
        do_message_box(_(BROWSER_FAILED));
}

static void open_readme(void)
{
    char url[README_URL_SIZE];
    int n = snprintf(url, sizeof url, "file://%sREADME", game_dir);
    if (n < 0 || (size_t)n >= sizeof url) {
        fputs(_("tharnaxlaunch: the README address is too long\n"), stderr);
        do_message_box(_(BROWSER_FAILED));
        return;
    }
    open_page(url);
}

/* Runs the game's own uninstall script after two confirmations, and waits
 * for it. */
static void run_uninstall(void)
{
    if (!ask_yes_no(_("Uninstall: Are you SURE?!")))
        return;
    if (!ask_yes_no(_("Uninstall: Are you REALLY sure?!")))
        return;
    char script[PATH_MAX];
    char command[UNINSTALL_COMMAND_SIZE] = "sh ";
    // The script's path is one word, whatever the game directory holds.
    if (!join_path(script, sizeof script, game_dir, "uninstall") ||
        !append_shell_word(command, sizeof command, script)) {
        fputs(_("tharnaxlaunch: the uninstall script's path is too long\n"), stderr);
        do_message_box(_(UNINSTALL_FAILED));
        return;
    }
    do_message_box(system(command) != 0 ? _(UNINSTALL_FAILED) : _(UNINSTALL_DONE));
}

void run_action(unsigned int index)
{
    if (index >= BUTTON_COUNT) {
        do_message_box(_(INTERNAL_ERROR));
        exit(EXIT_INTERNAL_ERROR);
    }
    const Button &button = button_table[index];
    switch (button.action) {
    case ACTION_PLAY: launch_game(); break;
    case ACTION_SETUP: open_options_dialog(); break;
    case ACTION_OPEN_PAGE: open_page(button.page); break;
    case ACTION_README: open_readme(); break;
    case ACTION_UNINSTALL: run_uninstall(); break;
    case ACTION_QUIT: exit(0);
    }
}
