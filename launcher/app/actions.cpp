// What the backdrop's ten buttons do: start the game, open the options, open
// web pages and the README in the browser, uninstall the game, quit.
//
// The browser and terminal commands run in the background, so the shell
// accepts them even when the program they name is missing. The programs are
// therefore looked up in PATH first, and a missing one is said out loud
// instead of the click silently doing nothing.
#include "app/actions.h"
#include "look/dialogs.h"
#include "core/exit_status.h"
#include "core/game_location.h"
#include "system/game_run.h"
#include "core/i18n.h"
#include "core/join_path.h"
#include "core/launch_settings.h"
#include "options/options.h"
#include "core/shell_word.h"
#include "core/web_addresses.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char GAME_START_FAILED[] = N_("Error running Tharnax!");
static const char COMMAND_LINE_TOO_LONG[] =
    N_("The command line for Tharnax is too long. Please use shorter paths in the options.");
static const char BROWSER_FAILED[] = N_("Couldn't run Netscape! Make sure it's in your path!");
static const char UNINSTALL_FAILED[] = N_("Error while trying to uninstall!");
static const char UNINSTALL_DONE[] = N_("All gone.");
static const char INTERNAL_ERROR[] = N_("INTERNAL ERROR IN THARNAX LAUNCHER!");

// The dedicated server's window title, in the player's language.
static const char TERMINAL_TITLE[] = N_("Tharnax Dedicated Server");

enum {
    BROWSER_COMMAND_SIZE = 8192,
    README_URL_SIZE = PATH_MAX + 100,
    GAME_COMMAND_SIZE = LAUNCH_COMMAND_SIZE + 200,
    // Quoting can turn each character into four ('\'').
    UNINSTALL_COMMAND_SIZE = 4 * PATH_MAX + 16,
};

/* 1 when PATH holds program as a regular executable file, as the shell would
 * find it; a directory of that name does not count. */
static int is_in_path(const char *program)
{
    for (const char *element = getenv("PATH"); element;) {
        size_t length = strcspn(element, ":");
        char dir[PATH_MAX], candidate[PATH_MAX];
        // An empty element is the current directory, for the shell too.
        int fits = length < sizeof dir;
        if (fits) {
            memcpy(dir, element, length);
            dir[length] = '\0';
            fits = length == 0 ? snprintf(candidate, sizeof candidate, "%s", program) <
                                     (int)sizeof candidate
                               : join_path(candidate, sizeof candidate, dir, program);
        }
        if (fits && test_exec_file(candidate))
            return 1;
        element = element[length] == ':' ? element + length + 1 : NULL;
    }
    return 0;
}

/* 1 when the URL means the same to the shell inside double quotes as it
 * says: printable, no blank, nothing that double quotes still expand. */
static int is_plain_url(const char *url)
{
    for (const unsigned char *p = (const unsigned char *)url; *p; p++)
        if (*p <= ' ' || *p > '~' || strchr("\"$`\\", *p))
            return 0;
    return 1;
}

/* Asks a running Netscape to open the URL and starts one when that fails.
 * A URL that is not plain (a README in a directory with a blank, say) goes
 * into each argument as one single-quoted word instead: the browser sees
 * the same arguments, and nothing in the URL reaches the shell as syntax. */
static int compose_netscape_command(char *command, size_t size, const char *url)
{
    if (is_plain_url(url)) {
        int n =
            snprintf(command, size,
                     "netscape -remote \"openURL(%s,new-window)\" || netscape \"%s\" &", url, url);
        return n >= 0 && (size_t)n < size;
    }
    char remote[BROWSER_COMMAND_SIZE];
    int n = snprintf(remote, sizeof remote, "openURL(%s,new-window)", url);
    return n >= 0 && (size_t)n < sizeof remote && append_text(command, size, "netscape -remote ") &&
           append_shell_word(command, size, remote) &&
           append_text(command, size, " || netscape ") && append_shell_word(command, size, url) &&
           append_text(command, size, " &");
}

/* Opens a web page in the browser, without waiting for it. Returns 0, or -1
 * when there is no browser or the shell refused the command. */
static int open_url(const char *url)
{
    char command[BROWSER_COMMAND_SIZE] = "";
    int fits;
    if (is_in_path("netscape")) {
        fits = compose_netscape_command(command, sizeof command, url);
    } else if (is_in_path("xdg-open")) {
        fputs(_("tharnaxlaunch: netscape not found in PATH, opening the page with xdg-open\n"),
              stderr);
        fits = append_text(command, sizeof command, "xdg-open ") &&
               append_shell_word(command, sizeof command, url) &&
               append_text(command, sizeof command, " &");
    } else {
        fputs(_("tharnaxlaunch: neither netscape nor xdg-open found in PATH\n"), stderr);
        do_message_box(_(BROWSER_FAILED));
        return -1;
    }
    if (!fits) {
        fputs(_("tharnaxlaunch: the address is too long for the browser command\n"), stderr);
        do_message_box(_(BROWSER_FAILED));
        return -1;
    }
    if (system(command) != 0) {
        do_message_box(_(BROWSER_FAILED));
        return -1;
    }
    return 0;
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
    open_url(url);
}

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

/* Starts the game, or a dedicated server in a terminal window, with the
 * settings in use, and watches its first seconds (game_run.cpp); the
 * launcher ends once it is under way. On any failure the launcher stays
 * open. */
static void launch_game(void)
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

static void open_product_page(void)
{
    open_url(PRODUCT_PAGE_URL);
}

static void open_faq_page(void)
{
    open_url(FAQ_PAGE_URL);
}

static void open_developer_home(void)
{
    open_url(DEVELOPER_HOME_URL);
}

static void open_maker_home(void)
{
    open_url(MAKER_HOME_URL);
}

static void open_game_service_home(void)
{
    open_url(GAME_SERVICE_HOME_URL);
}

static void quit(void)
{
    exit(0);
}

// The buttons in the backdrop's order (its hotspot index), each with what it does.
static const struct {
    const char *button; // its pictures' name
    void (*run)(void);
} button_actions[] = {
    {"play", launch_game},
    {"setup", open_options_dialog},
    {"updates", open_product_page},
    {"readme", open_readme},
    {"faq", open_faq_page},
    {"uninstall", run_uninstall},
    {"ombrix", open_developer_home},
    {"vorn", open_maker_home},
    {"yvrel", open_game_service_home},
    {"power", quit},
};

void run_action(unsigned int index)
{
    if (index >= sizeof button_actions / sizeof button_actions[0]) {
        do_message_box(_(INTERNAL_ERROR));
        exit(EXIT_INTERNAL_ERROR);
    }
    button_actions[index].run();
}
