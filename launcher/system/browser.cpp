// The browser's command line. It runs in the background, so the shell
// accepts it even when the program it names is missing: the programs are
// looked up in PATH first.
#include "system/browser.h"
#include "core/game_location.h"
#include "core/i18n.h"
#include "core/shell_word.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { BROWSER_COMMAND_SIZE = 8192 };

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

int open_url(const char *url)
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
        return -1;
    }
    if (!fits) {
        fputs(_("tharnaxlaunch: the address is too long for the browser command\n"), stderr);
        return -1;
    }
    return system(command) != 0 ? -1 : 0;
}
