/* A small game written in C99 against the installed interface: it sets its
 * identity, starts the library's crash handling and paths, and then does
 * what its first argument says, so that tests can watch it from outside. */
#include "vorn.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *command = "";

static void cleanup(void)
{
    fputs("cleanup ran\n", stderr);
    if (strcmp(command, "cleanup-abort") == 0)
        abort();
}

static void crash(void)
{
    volatile int *nowhere = NULL;
    *nowhere = 1;
}

int main(int argc, char **argv)
{
    if (argc > 1)
        command = argv[1];
    vorn_setgamename("tharnax", "1.4.0", "Tharnax test game");
    vorn_initsignals();
    vorn_signalcleanup(cleanup);
    if (strcmp(command, "early-segv") == 0)
        crash(); /* before the preference path exists */
    vorn_initpaths(argv[0]);

    if (strcmp(command, "segv") == 0)
        crash();
    else if (strcmp(command, "abort") == 0)
        abort();
    else if (strcmp(command, "hup") == 0)
        raise(SIGHUP);
    else if (strcmp(command, "quit") == 0 || strcmp(command, "cleanup-abort") == 0)
        raise(strcmp(command, "quit") == 0 ? SIGQUIT : SIGHUP);
    else if (strcmp(command, "trovek") == 0)
        vorn_runtrovek(NULL);
    else if (strcmp(command, "update") == 0)
        vorn_runupdate(argc - 2, argv + 2);

    printf("%s|%s|%s|%s\n", vorn_getgamedescription(), vorn_getdatapath(), vorn_getprefpath(),
           vorn_getarch());
    return 0;
}
