// Finding the game: the executable "tharnax" in the directories of PATH,
// followed through symbolic links to where it is really installed.
#include "core/game_location.h"
#include "core/i18n.h"
#include "look/dialogs.h"
#include "core/exit_status.h"
#include "core/join_path.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

char *game_dir;
char game_exe_name[GAME_EXE_NAME_SIZE];

enum { CANDIDATE_SIZE = 4096 };

int test_exec_file(char *path)
{
    char resolved[PATH_MAX];
    struct stat info;
    if (!realpath(path, resolved))
        return 0;
    // Only a regular file can be the game; a directory named tharnax would
    // pass the permission test and then fail every start.
    if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    if (access(resolved, X_OK) != 0)
        return 0;
    memcpy(path, resolved, strlen(resolved) + 1); // PATH_MAX is the caller's buffer size
    return 1;
}

/* The candidate for one PATH element; 0 when it does not fit. */
static int compose_candidate(char *candidate, const char *element, size_t length)
{
    char dir[CANDIDATE_SIZE];
    if (length >= sizeof dir)
        return 0;
    memcpy(dir, element, length);
    dir[length] = '\0';
    return join_path(candidate, CANDIDATE_SIZE, dir, "tharnax");
}

char *determine_tharnax_path(void)
{
    if (game_dir)
        return game_dir;

    // Every element is tried: the last one that holds the game wins.
    char match[CANDIDATE_SIZE] = "";
    const char *path = getenv("PATH");
    for (const char *element = path; element;) {
        size_t length = strcspn(element, ":");
        char candidate[CANDIDATE_SIZE];
        if (compose_candidate(candidate, element, length) && test_exec_file(candidate))
            memcpy(match, candidate, sizeof match);
        element = element[length] == ':' ? element + length + 1 : NULL;
    }

    if (match[0] == '\0') {
        do_message_box(_("Couldn't find \"tharnax\" in your path.\n"
                         " Please make sure that it is installed."));
        exit(EXIT_GAME_NOT_FOUND);
    }
    char *slash = strrchr(match, '/');
    memcpy(game_exe_name, slash + 1, strlen(slash + 1) + 1);
    game_dir = strndup(match, (size_t)(slash - match) + 1);
    return game_dir;
}
