// Candidates for the path fields, found when the on-screen keyboard opens.
#include "core/path_suggestions.h"
#include "core/game_location.h"
#include "core/launch_settings.h"

#include <glob.h>
#include <mntent.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

PathField path_field_of(const char *entry_name)
{
    const LaunchSetting *row = find_setting_of_widget(entry_name);
    return row ? row->suggestions : PATH_FIELD_OTHER;
}

/* ---- the list ---- */

// Collects every candidate first, then sorts and cuts: the first few found
// are not always the ones a player wants.
enum { MAX_CANDIDATES = 64 };

struct Candidates {
    int count;
    char paths[MAX_CANDIDATES][PATH_SUGGESTION_SIZE];
};

static void add_candidate(Candidates *c, const char *path)
{
    if (c->count >= MAX_CANDIDATES || strlen(path) >= PATH_SUGGESTION_SIZE)
        return;
    for (int i = 0; i < c->count; i++)
        if (strcmp(c->paths[i], path) == 0)
            return;
    snprintf(c->paths[c->count++], PATH_SUGGESTION_SIZE, "%s", path);
}

static int compare_paths(const void *a, const void *b)
{
    return strcmp((const char *)a, (const char *)b);
}

static void keep_first_sorted(Candidates *c, PathSuggestions *out)
{
    qsort(c->paths, (size_t)c->count, PATH_SUGGESTION_SIZE, compare_paths);
    out->count = c->count < MAX_PATH_SUGGESTIONS ? c->count : MAX_PATH_SUGGESTIONS;
    for (int i = 0; i < out->count; i++)
        memcpy(out->paths[i], c->paths[i], PATH_SUGGESTION_SIZE);
}

/* ---- the three kinds ---- */

/* True when path lies strictly below the directory prefix (which ends in
 * "/"). */
static bool lies_below(const char *path, const char *prefix)
{
    size_t n = strlen(prefix);
    return strncmp(path, prefix, n) == 0 && path[n] != '\0';
}

static void find_mounted_media(const SuggestionPlaces *places, Candidates *c)
{
    FILE *table = places->mount_table ? setmntent(places->mount_table, "r") : NULL;
    if (!table)
        return;
    char run_media[PATH_SUGGESTION_SIZE] = "";
    if (places->user && *places->user && !strchr(places->user, '/'))
        snprintf(run_media, sizeof run_media, "/run/media/%s/", places->user);
    while (struct mntent *m = getmntent(table)) {
        const char *dir = m->mnt_dir;
        if (lies_below(dir, "/media/") || lies_below(dir, "/mnt/") ||
            (*run_media && lies_below(dir, run_media)))
            add_candidate(c, dir);
    }
    endmntent(table);
}

static bool is_file(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* The files that pattern (after root) matches, without root. */
static void add_matching_files(const char *root, const char *pattern, bool name_only,
                               Candidates *c)
{
    char full[PATH_SUGGESTION_SIZE * 2];
    if (snprintf(full, sizeof full, "%s%s", root, pattern) >= (int)sizeof full)
        return;
    glob_t found;
    if (glob(full, 0, NULL, &found) == 0) {
        size_t skip = strlen(root);
        for (size_t i = 0; i < found.gl_pathc; i++) {
            const char *path = found.gl_pathv[i];
            if (!is_file(path))
                continue;
            const char *slash = strrchr(path, '/');
            add_candidate(c, name_only && slash ? slash + 1 : path + skip);
        }
    }
    globfree(&found);
}

static void find_gl_libraries(const SuggestionPlaces *places, Candidates *c)
{
    static const char *const patterns[] = {
        "/usr/local/lib/libGL.so*", "/usr/local/lib/*/libGL.so*", "/usr/lib/libGL.so*",
        "/usr/lib/*/libGL.so*",     "/usr/lib/*/*/libGL.so*",     "/usr/lib/*/*/*/libGL.so*",
        "/usr/lib64/libGL.so*",
    };
    for (const char *pattern : patterns)
        add_matching_files(places->root ? places->root : "", pattern, false, c);
}

/* Glob's special characters in the game's directory match themselves. */
static void escape_for_glob(const char *text, char *out, size_t size)
{
    size_t n = 0;
    for (; *text && n + 2 < size; text++) {
        if (strchr("*?[\\", *text))
            out[n++] = '\\';
        out[n++] = *text;
    }
    out[n] = '\0';
}

static void find_game_configs(const SuggestionPlaces *places, Candidates *c)
{
    if (!places->game_dir || !*places->game_dir)
        return;
    char pattern[PATH_SUGGESTION_SIZE * 2];
    escape_for_glob(places->game_dir, pattern, sizeof pattern - 8);
    size_t n = strlen(pattern);
    snprintf(pattern + n, sizeof pattern - n, "%s*.cfg",
             n && pattern[n - 1] == '/' ? "" : "/");
    add_matching_files("", pattern, true, c);
}

void find_path_suggestions(PathField field, const SuggestionPlaces *places,
                           PathSuggestions *out)
{
    static Candidates candidates; // 32 KiB: not on the stack
    candidates.count = 0;
    switch (field) {
    case PATH_FIELD_CDROM: find_mounted_media(places, &candidates); break;
    case PATH_FIELD_GL_LIBRARY: find_gl_libraries(places, &candidates); break;
    case PATH_FIELD_GAME_CONFIG: find_game_configs(places, &candidates); break;
    case PATH_FIELD_OTHER: break;
    }
    keep_first_sorted(&candidates, out);
}

SuggestionPlaces system_suggestion_places(void)
{
    struct passwd *pw = getpwuid(getuid());
    return {"", "/proc/self/mounts", pw ? pw->pw_name : NULL, game_dir};
}
