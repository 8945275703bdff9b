/* The game's identity (its name, version and description, the demo flag and
 * the processor family), its data, preference and CD-ROM directories, file
 * names inside them, mount points, free space, path splitting and the
 * root-privilege holds. Everything here is process-wide and set up once at
 * start-up; the getters only hand out the stored text, so that the crash
 * handler may call them from signal context. */
#include "vorn.h"
#include "vorn_text.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <mntent.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

enum {
    PATH_SIZE = 4096,
    NAME_SIZE = 101,
    DESCRIPTION_SIZE = 256,
    EXIT_PATH_TOO_LONG = 36, // the system's number for a name that is too long
};

static char game_name[NAME_SIZE];
static char game_version[NAME_SIZE];
static char game_description[DESCRIPTION_SIZE];
static char data_path[PATH_SIZE];
static char pref_path[PATH_SIZE];
static char cdrom_path[PATH_SIZE];
static char passwd_home[PATH_SIZE];
static int (*cd_prompt)(const char *file);
static int prompt_in_progress;
static int root_holds;

int vorn_demo = 0;

/* ---- identity ---- */

void vorn_isdemo(int flag)
{
    vorn_demo = flag;
}

const char *vorn_getarch(void)
{
    return "x86";
}

void vorn_setgamename(const char *name, const char *version, const char *description)
{
    name = name ? name : "";
    version = version ? version : "";
    description = description ? description : "";
    if (vorn_text_ends_with(name, "_demo"))
        vorn_isdemo(1);
    vorn_text_copy(game_name, sizeof game_name, name);
    vorn_text_copy(game_version, sizeof game_version, version);
    snprintf(game_description, sizeof game_description, "%s %s", description, version);
}

const char *vorn_getgamename(void)
{
    return game_name;
}

const char *vorn_getgameversion(void)
{
    return game_version;
}

const char *vorn_getgamedescription(void)
{
    return game_description;
}

/* ---- home directory ---- */

const char *vorn_gethomedir(void)
{
    // An empty HOME names no directory; the password database knows better.
    const char *home = getenv("HOME");
    if (home && home[0])
        return home;

    uid_t uid = getuid();
    const char *found = NULL;
    setpwent();
    for (struct passwd *pw = getpwent(); pw; pw = getpwent()) {
        if (pw->pw_uid == uid) {
            // The entry dies with endpwent, so keep our own copy.
            found = vorn_text_copy(passwd_home, sizeof passwd_home, pw->pw_dir);
            break;
        }
    }
    endpwent();
    return found ? found : ".";
}

/* ---- where the program lives ---- */

/* Composes the search candidate for one PATH element into candidate.
 * Returns 0 when it does not fit the buffer. */
static int compose_search_candidate(char *candidate, const char *home, const char *element,
                                    size_t element_length, const char *program)
{
    const char *prefix = "";
    if (element_length > 0 && element[0] == '~') {
        prefix = home;
        element++;
        element_length--;
    }
    // Zero- and one-character elements ("" and ".") mean the current directory.
    int dir_length = element_length >= 2 ? (int)element_length : 0;
    int n = snprintf(candidate, PATH_SIZE, "%s%.*s%s./%s", prefix, dir_length, element,
                     dir_length ? "/" : "", program);
    return n >= 0 && n < PATH_SIZE;
}

/* Finds the program the way a shell would have found argv[0]: argv[0] itself
 * when it holds a "/", else the first executable PATH candidate (composed in
 * search_buffer), else the candidate of the last element, or the empty text
 * when that does not fit. An unset PATH is one empty element. */
static const char *find_program(const char *argv0, const char *home, char *search_buffer)
{
    if (strchr(argv0, '/'))
        return argv0;
    const char *path = getenv("PATH");
    if (!path)
        path = "";
    for (const char *element = path;; element++) {
        size_t length = strcspn(element, ":");
        int fits = compose_search_candidate(search_buffer, home, element, length, argv0);
        if (!fits)
            search_buffer[0] = '\0';
        if (fits && access(search_buffer, X_OK) == 0)
            return search_buffer;
        element += length;
        if (*element == '\0')
            return search_buffer;
    }
}

/* The directory that really holds the program file; empty when it lies in "/".
 * Returns 0 when the program's real name does not fit a path buffer. */
static int directory_of_program(const char *candidate, char *dir)
{
    char resolved[PATH_MAX];
    if (candidate[0] == '\0' || !realpath(candidate, resolved)) {
        if (candidate[0] != '\0' && errno == ENAMETOOLONG)
            return 0;
        // Not found through PATH: ask the kernel where we are running from.
        ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n <= 0)
            return 1;
        resolved[n] = '\0';
    }
    char *slash = strrchr(resolved, '/');
    if (slash)
        *slash = '\0';
    vorn_text_copy(dir, PATH_SIZE, resolved);
    return 1;
}

/* Creates a preference directory that is not writable for the real user yet. */
static void ensure_pref_directory(const char *path, const char *message, const char *name)
{
    if (access(path, W_OK) == 0)
        return;
    if (name)
        printf(message, name, path);
    else
        printf(message, path);
    mkdir(path, 0700);
}

/* A directory whose name does not fit its buffer ends the start-up, before
 * anything is created: cut, the name would be another directory. */
[[noreturn]] static void directory_too_long(const char *which, const char *start, int start_length,
                                            const char *middle, const char *end)
{
    fprintf(stderr, "The %s %s directory does not fit in %d characters: %.*s%s%s\n", game_name,
            which, PATH_SIZE - 1, start_length, start, middle, end);
    exit(EXIT_PATH_TOO_LONG);
}

void vorn_initpaths(const char *argv0)
{
    const char *home = vorn_gethomedir();
    argv0 = argv0 ? argv0 : "";

    if (game_name[0] == '\0')
        vorn_setgamename(argv0, "0.1", "");

    char search_buffer[PATH_SIZE];
    const char *program = find_program(argv0, home, search_buffer);
    char program_dir[PATH_SIZE] = "";
    int program_dir_fits = directory_of_program(program, program_dir);

    char variable[NAME_SIZE + sizeof "_DATA"];
    size_t i = 0;
    for (; game_name[i]; i++)
        variable[i] = (char)toupper((unsigned char)game_name[i]);
    vorn_text_copy(variable + i, sizeof variable - i, "_DATA");
    const char *override = getenv(variable);
    if (override) {
        if (strlen(override) >= PATH_SIZE)
            directory_too_long("data", override, INT_MAX, "", "");
        vorn_text_copy(data_path, sizeof data_path, override);
    } else {
        if (!program_dir_fits) {
            const char *slash = strrchr(program, '/');
            directory_too_long("data", program, slash ? (int)(slash - program) : 0, "", "");
        }
        vorn_text_copy(data_path, sizeof data_path, program_dir);
    }

    int n = snprintf(pref_path, sizeof pref_path, "%s/.vorn/", home);
    if (n < 0 || n + strlen(game_name) >= sizeof pref_path)
        directory_too_long("preferences", home, INT_MAX, "/.vorn/", game_name);
    ensure_pref_directory(pref_path, "Creating Vorn preferences directory: %s\n", NULL);
    vorn_text_append(pref_path, sizeof pref_path, game_name);
    ensure_pref_directory(pref_path, "Creating %s preferences directory: %s\n", game_name);
}

const char *vorn_getdatapath(void)
{
    return data_path;
}

const char *vorn_getprefpath(void)
{
    return pref_path;
}

/* ---- CD-ROM ---- */

const char *vorn_getcdrompath(void)
{
    return cdrom_path;
}

int vorn_hascdrompath(void)
{
    return cdrom_path[0] != '\0';
}

void vorn_setcdrompath(const char *path)
{
    vorn_text_copy(cdrom_path, sizeof cdrom_path, path ? path : "");
}

void vorn_cdpromptfunction(int (*prompt)(const char *file))
{
    cd_prompt = prompt;
}

/* ---- file names ---- */

/* "<dir>/<file>" into the caller's buffer, whole or not at all: a cut name
 * would name another file, so a name that does not fit gives the empty text
 * and a line on standard error. Returns 1 when the name fits. */
static int compose_file_name(const char *function, const char *dir, const char *file, char *buf,
                             int size)
{
    int room = buf && size > 0 ? size : 0;
    int n = snprintf(room ? buf : NULL, (size_t)room, "%s/%s", dir, file);
    if (n >= 0 && n < room)
        return 1;
    if (room)
        buf[0] = '\0';
    fprintf(stderr, "%s: the file name does not fit in %d bytes: %s/%s\n", function, room, dir,
            file);
    return 0;
}

static int readable(const char *path)
{
    return access(path, R_OK) == 0;
}

/* Whether "<dir>/<file>" is readable, whatever the caller's buffer; a name
 * longer than any path names no file. */
static int readable_file(const char *dir, const char *file)
{
    char name[PATH_SIZE];
    int n = snprintf(name, sizeof name, "%s/%s", dir, file);
    return n >= 0 && n < (int)sizeof name && readable(name);
}

char *vorn_getpreffile(const char *file, char *buf, int size)
{
    compose_file_name("vorn_getpreffile", pref_path, file ? file : "", buf, size);
    return buf;
}

char *vorn_getcdromfile(const char *file, char *buf, int size)
{
    compose_file_name("vorn_getcdromfile", cdrom_path, file ? file : "", buf, size);
    return buf;
}

char *vorn_getdatafile(const char *file, char *buf, int size)
{
    const char *name = file ? file : "";
    int from_cdrom = !readable_file(data_path, name) && vorn_hascdrompath();
    compose_file_name("vorn_getdatafile", from_cdrom ? cdrom_path : data_path, name, buf, size);
    return buf;
}

char *vorn_promptdatafile(const char *file, char *buf, int size)
{
    const char *name = file ? file : "";
    if (readable_file(data_path, name) || !vorn_hascdrompath()) {
        compose_file_name("vorn_promptdatafile", data_path, name, buf, size);
        return buf;
    }
    // Without a name to hand back, asking for the CD-ROM would not help.
    if (!compose_file_name("vorn_promptdatafile", cdrom_path, name, buf, size))
        return buf;
    if (!readable(buf) && cd_prompt && !prompt_in_progress) {
        prompt_in_progress = 1;
        while (!cd_prompt(file))
            ;
        prompt_in_progress = 0;
    }
    return buf;
}

/* ---- mount points and free space ---- */

/* The device an mtab entry stands for: its file-system name, or for the
 * automounter "supermount" the "dev=" option. */
static const char *mount_entry_device(const struct mntent *entry, char *device, size_t size)
{
    const char *dev_option = strstr(entry->mnt_opts, "dev=");
    if (strcmp(entry->mnt_type, "supermount") != 0 || !dev_option)
        return entry->mnt_fsname;
    dev_option += strlen("dev=");
    size_t length = strcspn(dev_option, ",");
    if (length >= size)
        length = size - 1;
    memcpy(device, dev_option, length);
    device[length] = '\0';
    return device;
}

int vorn_getmountpoint(const char *device, char *buf, unsigned int size)
{
    if (!device) {
        if (buf && size > 0)
            buf[0] = '\0';
        return -1;
    }
    char wanted[PATH_MAX];
    if (!realpath(device, wanted)) {
        perror("realpath() on your CD-ROM failed");
        return -1;
    }
    if (buf)
        memset(buf, 0, size);
    FILE *table = setmntent("/etc/mtab", "r");
    if (!table)
        return -1;

    int result = 0;
    for (struct mntent *entry = getmntent(table); entry; entry = getmntent(table)) {
        char option_device[PATH_SIZE];
        char resolved[PATH_MAX];
        const char *name = mount_entry_device(entry, option_device, sizeof option_device);
        if (strncmp(name, "/dev", 4) != 0 || !realpath(name, resolved) ||
            strcmp(resolved, wanted) != 0)
            continue;
        // A mount directory that does not fit is refused rather than cut.
        if (buf && strlen(entry->mnt_dir) < size) {
            memcpy(buf, entry->mnt_dir, strlen(entry->mnt_dir) + 1);
            result = 1;
        } else {
            result = -1;
        }
        break;
    }
    endmntent(table);
    return result;
}

long long vorn_getavailablespace(const char *path)
{
    struct statfs info;
    if (!path || statfs(path, &info) != 0)
        return 0;
    unsigned long long blocks = info.f_bavail, block_size = (unsigned long long)info.f_bsize;
    unsigned long long bytes;
    if (__builtin_mul_overflow(blocks, block_size, &bytes))
        return (long long)(blocks / 1024 * block_size);
    return (long long)(bytes / 1024);
}

/* ---- path splitting ---- */

void vorn_splitpath(const char *path, char *drive, char *dir, char *file, char *ext)
{
    if (drive)
        drive[0] = '\0';
    char *copy = strdup(path ? path : "");
    if (!copy) {
        if (dir)
            dir[0] = '\0';
        file[0] = ext[0] = '\0';
        return;
    }
    char *separator = strrchr(copy, '/');
    if (!separator)
        separator = strrchr(copy, '\\');
    char *name = copy;
    if (separator) {
        *separator = '\0';
        name = separator + 1;
        if (dir) {
            strcpy(dir, copy);
            strcat(dir, "/");
        }
    } else if (dir) {
        dir[0] = '\0';
    }
    char *dot = strrchr(name, '.');
    if (dot) {
        strcpy(ext, dot);
        *dot = '\0';
    } else {
        ext[0] = '\0';
    }
    strcpy(file, name);
    free(copy);
}

/* ---- root privileges ---- */

void vorn_acquireroot(void)
{
    if (root_holds == 0)
        (void)!seteuid(0);
    root_holds++;
}

void vorn_releaseroot(void)
{
    if (root_holds > 0)
        root_holds--;
    if (root_holds == 0)
        (void)!seteuid(getuid());
}
