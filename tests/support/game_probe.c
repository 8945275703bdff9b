/* A small game written in C99 against the installed interface: it sets its
 * identity, starts the library's crash handling and paths, and then does
 * what its first argument says, so that tests can watch it from outside.
 * The lines where it crashes carry a "crashes here" comment that the tests
 * look for. */
#define _POSIX_C_SOURCE 200809L
#include "vorn.h"

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

static const char *command = "";

/* Uses a good deal of stack, as a game that saves its state might; after a
 * fault it runs on the handler's own stack. */
static void cleanup(void)
{
    volatile char scratch[256 * 1024];
    size_t i;
    for (i = sizeof scratch; i >= 1024; i -= 1024) /* downwards, as the stack grows */
        scratch[i - 1] = 0;
    fputs("cleanup ran\n", stderr);
    if (strcmp(command, "cleanup-abort") == 0)
        abort();
}

static void crash(void)
{
    volatile int *nowhere = NULL;
    *nowhere = 1; /* crashes here: crash */
}

static volatile long depth_limit = LONG_MAX;

/* Recurses until the stack runs out; each call keeps a frame's worth of it. */
static long overflow(long depth, volatile char *previous)
{
    volatile char frame[256];
    frame[0] = (char)(previous[0] + 1);
    if (depth < depth_limit)
        return overflow(depth + 1, frame) + frame[0]; /* crashes here: overflow */
    return frame[0];
}

static volatile int dividend = 7, divisor = 0;

static int divide(void)
{
    return dividend / divisor; /* crashes here: divide */
}

/* Reads a page of a mapped file that has no bytes behind it. */
static void bus_error(void)
{
    FILE *empty = tmpfile();
    volatile char *page =
        empty ? mmap(NULL, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0) : MAP_FAILED;
    if (page != MAP_FAILED)
        printf("%d\n", page[0]); /* crashes here: bus_error */
}

static void illegal_instruction(void)
{
    __builtin_trap(); /* crashes here: illegal_instruction */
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
    else if (strcmp(command, "overflow") == 0)
        printf("%ld\n", overflow(0, ""));
    else if (strcmp(command, "fpe") == 0)
        printf("%d\n", divide());
    else if (strcmp(command, "bus") == 0)
        bus_error();
    else if (strcmp(command, "ill") == 0)
        illegal_instruction();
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
