// Finding the game: the executable "tharnax" in the directories of PATH,
// followed through symbolic links to where it is really installed. The
// programs the launcher starts through the shell are looked up the same
// way, with the shell's rules.
#include "core/game_location.h"
#include "core/join_path.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

char *game_dir;
char game_exe_name[GAME_EXE_NAME_SIZE];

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

// How PATH is searched: as the shell does, or as the game's lookup always
// has (the last match wins, and an empty element gives "/tharnax").
enum PathSearch { LIKE_THE_SHELL, LAST_MATCH_WINS };

/* The resolved path of program in a directory of PATH, into found
 * (PATH_MAX bytes); 0 when there is none. An element too long for the
 * buffers is passed over. */
static int search_path(const char *program, PathSearch how, char *found)
{
    int matched = 0;
    for (const char *element = getenv("PATH"); element;) {
        size_t length = strcspn(element, ":");
        char dir[PATH_MAX], candidate[PATH_MAX];
        int fits = length < sizeof dir;
        if (fits) {
            memcpy(dir, element, length);
            dir[length] = '\0';
            // An empty element is the current directory, for the shell.
            fits =
                length == 0 && how == LIKE_THE_SHELL
                    ? snprintf(candidate, sizeof candidate, "%s", program) < (int)sizeof candidate
                    : join_path(candidate, sizeof candidate, dir, program);
        }
        if (fits && test_exec_file(candidate)) {
            memcpy(found, candidate, sizeof candidate);
            matched = 1;
            if (how == LIKE_THE_SHELL)
                return 1;
        }
        element = element[length] == ':' ? element + length + 1 : NULL;
    }
    return matched;
}

char *find_game(void)
{
    if (game_dir)
        return game_dir;
    char match[PATH_MAX];
    if (!search_path("tharnax", LAST_MATCH_WINS, match))
        return NULL;
    char *slash = strrchr(match, '/');
    memcpy(game_exe_name, slash + 1, strlen(slash + 1) + 1);
    game_dir = strndup(match, (size_t)(slash - match) + 1);
    return game_dir;
}

int is_in_path(const char *program)
{
    char found[PATH_MAX];
    return search_path(program, LIKE_THE_SHELL, found);
}
