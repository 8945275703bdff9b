// The launcher's settings file, ".tharnaxlaunch" in the preferences
// directory. The launcher's own settings never keep it from starting: a file
// that cannot be parsed is moved aside, byte for byte, and the launcher
// starts afresh as on a first run; where no file can be read or created it
// runs on default settings held in memory and saves nothing. What happened
// is kept as a notice, which the launcher shows once its window is up.
#include "system/settings_file.h"
#include "core/i18n.h"
#include "core/join_path.h"

#include <errno.h>
#include <fcntl.h> // AT_FDCWD
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

IniFile *ini_file;

static const char SETTINGS_FILE_NAME[] = ".tharnaxlaunch";
static const char DAMAGED_SUFFIX[] = ".damaged";

enum {
    // The preference path (at most 4095 characters), "/" and the name always fit.
    SETTINGS_PATH_SIZE = 4096 + sizeof SETTINGS_FILE_NAME,
    // Room for ".damaged" and a number after it.
    KEPT_PATH_SIZE = SETTINGS_PATH_SIZE + sizeof DAMAGED_SUFFIX + 24,
};
static_assert(2 * KEPT_PATH_SIZE + 512 <= SETTINGS_NOTICE_SIZE, "two paths and the words fit");

static int settings_in_memory;            // once set, the file on disk is left alone
static char notice[SETTINGS_NOTICE_SIZE]; // what the player has yet to be told

/* Adds a paragraph to what the player will be told. */
static void add_notice(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void add_notice(const char *format, ...)
{
    size_t used = strlen(notice);
    if (used > 0)
        used += snprintf(notice + used, sizeof notice - used, "\n\n");
    va_list args;
    va_start(args, format);
    if (used < sizeof notice)
        vsnprintf(notice + used, sizeof notice - used, format, args);
    va_end(args);
}

/* A store without a file: in no-sections mode every key is kept in and
 * found in the one section, and nothing is written. */
static IniFile *open_in_memory(void)
{
    settings_in_memory = 1;
    return vorn_creatememinifile(1);
}

/* Something is at the path that the store could open but would not take:
 * a directory, or a readable regular file that does not parse. A file the
 * player may not read is not called damaged: it may be perfectly good; nor
 * is a pipe or a device, which is no settings file at all. */
static int is_damaged(const char *path)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return 0;
    return S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && access(path, R_OK) == 0);
}

/* Renames path to the name to, only when nothing stands there: another
 * launcher may be moving its copy aside at the same moment. Where the file
 * system cannot rename so, a new hard link does the same (EEXIST when the
 * name is taken), and then the old name goes. */
static int rename_without_replacing(const char *path, const char *to)
{
    if (renameat2(AT_FDCWD, path, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    if (link(path, to) != 0)
        return 0; // a directory cannot be linked: it stays
    if (unlink(path) != 0) {
        int error = errno;
        unlink(to);
        errno = error;
        return 0;
    }
    return 1;
}

/* Renames path to "<path>.damaged", or "<path>.damaged.N" with the first N
 * that is free, so that no earlier copy is overwritten. Returns 0 with errno
 * set when it cannot. */
static int move_aside(const char *path, char *kept, size_t size)
{
    for (unsigned long number = 0;; number++) {
        int n = number == 0 ? snprintf(kept, size, "%s%s", path, DAMAGED_SUFFIX)
                            : snprintf(kept, size, "%s%s.%lu", path, DAMAGED_SUFFIX, number);
        if (n < 0 || (size_t)n >= size) {
            errno = ENAMETOOLONG;
            return 0;
        }
        if (rename_without_replacing(path, kept))
            return 1;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return 0;
    }
}

/* No file can be read or created at path: defaults held in memory. */
static IniFile *cannot_save(const char *path)
{
    fprintf(stderr,
            _("tharnaxlaunch: the settings cannot be saved to %s; using the default settings\n"),
            path);
    add_notice(
        _("Your launcher settings cannot be saved to\n%s\nThe launcher starts with its default "
          "settings."),
        path);
    return open_in_memory();
}

/* The store would not open the settings file: keep a damaged one and start
 * afresh, or else run on defaults held in memory. */
static IniFile *recover(const char *path)
{
    if (is_damaged(path)) {
        char kept[KEPT_PATH_SIZE];
        if (!move_aside(path, kept, sizeof kept)) {
            fprintf(stderr,
                    _("tharnaxlaunch: the settings file %s can be neither read nor moved aside "
                      "(%s); using the default settings\n"),
                    path, strerror(errno));
            add_notice(_("Your launcher settings could not be read, and the damaged file cannot "
                         "be moved out of the way:\n%s\nThe launcher starts with its default "
                         "settings and cannot save them."),
                       path);
            return open_in_memory();
        }
        fprintf(stderr,
                _("tharnaxlaunch: the settings file %s could not be read; it is kept as %s and "
                  "the default settings are used\n"),
                path, kept);
        add_notice(_("Your launcher settings could not be read and have been set back to their "
                     "defaults.\nThe old settings file is now\n%s"),
                   kept);
        IniFile *fresh = vorn_openinifile(path);
        if (fresh)
            return fresh;
    }
    return cannot_save(path);
}

int settings_file_path(char *buf, size_t size)
{
    return join_path(buf, size, vorn_getprefpath(), SETTINGS_FILE_NAME);
}

IniFile *open_ini_file(void)
{
    char path[SETTINGS_PATH_SIZE];
    if (settings_in_memory) {
        ini_file = open_in_memory();
    } else if (!settings_file_path(path, sizeof path)) {
        ini_file = cannot_save(vorn_getprefpath()); // the buffer fits any preference path
    } else {
        ini_file = vorn_openinifile(path);
        if (!ini_file)
            ini_file = recover(path);
    }
    return ini_file;
}

int write_settings_file(void)
{
    // Held in memory, the settings have no file to go to; a damaged one
    // that could not be moved aside is never overwritten.
    return !settings_in_memory && vorn_writeinifile(ini_file, NULL);
}

int take_settings_notice(char *text, size_t size)
{
    if (notice[0] == '\0' || size == 0)
        return 0;
    snprintf(text, size, "%s", notice);
    notice[0] = '\0';
    return 1;
}
