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

PathField path_field_of(const char *entry_name, int opengl)
{
    const LaunchSetting *row = find_setting_of_widget(entry_name);
    PathField field = row ? row->suggestions : PATH_FIELD_OTHER;
    // The library field is the chosen renderer's.
    return field == PATH_FIELD_GL_LIBRARY && !opengl ? PATH_FIELD_GLIDE_LIBRARY : field;
}

/* ---- the list ---- */

/* Whether a name can be offered as it is: UTF-8 without control characters
 * (a mount point's "\012" is a line break once read). */
static bool is_offerable(const char *text)
{
    static const unsigned int least[] = {0, 0x80, 0x800, 0x10000}; // by length: no overlong forms
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        unsigned int c = *p, point;
        int more;
        if (c < 0x80)
            more = 0, point = c;
        else if (c >= 0xc2 && c <= 0xdf)
            more = 1, point = c & 0x1f;
        else if (c >= 0xe0 && c <= 0xef)
            more = 2, point = c & 0x0f;
        else if (c >= 0xf0 && c <= 0xf4)
            more = 3, point = c & 0x07;
        else
            return false;
        for (int i = 1; i <= more; i++) { // a terminator is no continuation: it stops here
            if ((p[i] & 0xc0) != 0x80)
                return false;
            point = point << 6 | (p[i] & 0x3f);
        }
        if (point < least[more] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        if (point < 0x20 || (point >= 0x7f && point < 0xa0))
            return false;
        p += 1 + more;
    }
    return true;
}

/* Every candidate found is weighed, however many there are: the list keeps
 * the first MAX_PATH_SUGGESTIONS of them in sorted order, without repeats,
 * as sorting them all and cutting would. The first few found are not
 * always the ones a player wants. */
static void add_candidate(PathSuggestions *list, const char *path)
{
    if (strlen(path) >= PATH_SUGGESTION_SIZE || !is_offerable(path))
        return;
    int at = 0;
    while (at < list->count && strcmp(list->paths[at], path) < 0)
        at++;
    if (at >= MAX_PATH_SUGGESTIONS || (at < list->count && strcmp(list->paths[at], path) == 0))
        return;
    int last = list->count < MAX_PATH_SUGGESTIONS ? list->count : MAX_PATH_SUGGESTIONS - 1;
    memmove(list->paths[at + 1], list->paths[at], (size_t)(last - at) * PATH_SUGGESTION_SIZE);
    snprintf(list->paths[at], PATH_SUGGESTION_SIZE, "%s", path);
    if (list->count < MAX_PATH_SUGGESTIONS)
        list->count++;
}

/* ---- the three kinds ---- */

/* True when path lies strictly below the directory prefix (which ends in
 * "/"). */
static bool lies_below(const char *path, const char *prefix)
{
    size_t n = strlen(prefix);
    return strncmp(path, prefix, n) == 0 && path[n] != '\0';
}

static void find_mounted_media(const SuggestionPlaces *places, PathSuggestions *c)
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
                               PathSuggestions *c)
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

/* The renderer's library files in the system's library directories. */
static void find_libraries(const SuggestionPlaces *places, const char *name, PathSuggestions *c)
{
    static const char *const dirs[] = {
        "/usr/local/lib/", "/usr/local/lib/*/", "/usr/lib/",    "/usr/lib/*/",
        "/usr/lib/*/*/",   "/usr/lib/*/*/*/",   "/usr/lib64/",
    };
    for (const char *dir : dirs) {
        char pattern[PATH_SUGGESTION_SIZE];
        snprintf(pattern, sizeof pattern, "%s%s", dir, name);
        add_matching_files(places->root ? places->root : "", pattern, false, c);
    }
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

static void find_game_configs(const SuggestionPlaces *places, PathSuggestions *c)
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
    out->count = 0;
    switch (field) {
    case PATH_FIELD_CDROM: find_mounted_media(places, out); break;
    case PATH_FIELD_GL_LIBRARY: find_libraries(places, "libGL.so*", out); break;
    // Glide's libraries come as libglide3.so.3 as well as libGlide.so.
    case PATH_FIELD_GLIDE_LIBRARY: find_libraries(places, "lib[Gg]lide*", out); break;
    case PATH_FIELD_GAME_CONFIG: find_game_configs(places, out); break;
    case PATH_FIELD_OTHER: break;
    }
}

SuggestionPlaces system_suggestion_places(void)
{
    struct passwd *pw = getpwuid(getuid());
    return {"", "/proc/self/mounts", pw ? pw->pw_name : NULL, game_dir};
}
