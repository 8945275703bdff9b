/* A game's first moments with the INI store, on many threads at once: each
 * thread makes a file of its own, stores a key and looks it up again. Run
 * fresh each time by the tests, since only a process's first use of the
 * store shows whether its threads agree on how names are found.
 * Exit status 0 when every thread found its key, 1 otherwise. */
#define _POSIX_C_SOURCE 200809L
#include "vorn.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

enum { THREADS = 6 };

static pthread_barrier_t all_ready;
static const char *directory;

static void *first_use(void *number)
{
    char path[4096], value[32];
    snprintf(path, sizeof path, "%s/thread%d.ini", directory, (int)(size_t)number);
    snprintf(value, sizeof value, "thread%d", (int)(size_t)number);
    pthread_barrier_wait(&all_ready);
    IniFile *file = vorn_createinifile(path);
    int found = 0;
    if (file) {
        vorn_putinistring(file, "game", "player", value);
        const char *stored = vorn_getinistring(file, "game", "player");
        found = stored && strcmp(stored, value) == 0;
        vorn_closeinifile(file);
    }
    if (!found)
        fprintf(stderr, "thread %d: the key just stored is not found\n", (int)(size_t)number);
    return (void *)(size_t)found;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    directory = argv[1];
    pthread_t threads[THREADS];
    pthread_barrier_init(&all_ready, NULL, THREADS);
    for (int i = 0; i < THREADS; i++)
        pthread_create(&threads[i], NULL, first_use, (void *)(size_t)i);
    int all_found = 1;
    for (int i = 0; i < THREADS; i++) {
        void *found;
        pthread_join(threads[i], &found);
        all_found &= found != NULL;
    }
    return all_found ? 0 : 1;
}
