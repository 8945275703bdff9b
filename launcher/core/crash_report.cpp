// The game's crash reports and which one the player has been told of: see
// crash_report.h.
#include "core/crash_report.h"
#include "core/i18n.h"
#include "core/join_path.h"

#include "vorn.h"
#include "vorn_file.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char REPORT_NAME[] = "stack-trace.txt";
static const char *const OTHER_SUFFIXES[] = {".1", ".new"}; // then .new.2 to .new.100
static const char STATE_FILE_NAME[] = ".tharnaxlaunch-crash";
static const char STATE_SECTION[] = "told";
static const char CRASH_START[] = "\nBUG!";

enum {
    FRESH_NAMES = 100,
    // Enough of a report for its time and its address: a report of a game
    // with hundreds of threads is a few hundred kilobytes.
    READ_LIMIT = 1024 * 1024,
};

/* True for the names the library writes reports at: stack-trace.txt, its
 * ".1", ".new", and ".new.2" to ".new.100". */
static bool is_report_name(const char *name)
{
    size_t length = strlen(REPORT_NAME);
    if (strncmp(name, REPORT_NAME, length) != 0)
        return false;
    const char *suffix = name + length;
    if (suffix[0] == '\0')
        return true;
    for (const char *other : OTHER_SUFFIXES) {
        if (strcmp(suffix, other) == 0)
            return true;
    }
    if (strncmp(suffix, ".new.", 5) != 0 || suffix[5] < '1' || suffix[5] > '9')
        return false;
    char *end;
    long number = strtol(suffix + 5, &end, 10);
    return *end == '\0' && number >= 2 && number <= FRESH_NAMES;
}

static long long modified_ns(const struct stat *info)
{
    return (long long)info->st_mtim.tv_sec * 1000000000LL + info->st_mtim.tv_nsec;
}

/* Opens path when it is a crash report (a regular file, not a link, that
 * starts as one); -1 otherwise. Its identity goes to report. */
static int open_crash_report(const char *path, CrashReport *report)
{
    int fd = vorn_file_open_read(path, -1, VORN_FILE_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat info;
    char start[sizeof CRASH_START - 1];
    if (fstat(fd, &info) != 0 || pread(fd, start, sizeof start, 0) != (ssize_t)sizeof start ||
        memcmp(start, CRASH_START, sizeof start) != 0) {
        close(fd);
        return -1;
    }
    report->device = (unsigned long long)info.st_dev;
    report->inode = (unsigned long long)info.st_ino;
    report->size = (unsigned long long)info.st_size;
    report->modified_ns = modified_ns(&info);
    report->written = info.st_mtime;
    return fd;
}

/* What follows the first line that starts with label ("\n\ttime "), up to
 * its end, into value; false when there is none. */
static bool line_after(const char *text, const char *label, char *value, size_t size)
{
    const char *at = strstr(text, label);
    if (at == NULL)
        return false;
    at += strlen(label);
    size_t length = strcspn(at, "\r\n");
    if (length == 0 || length >= size)
        return false;
    memcpy(value, at, length);
    value[length] = '\0';
    return true;
}

/* The report's own time ("time 2026-12-17T13:45:07Z" in its fault section)
 * and the address it asks to be sent to ("Support: ..."). */
static void read_details(int fd, CrashReport *report)
{
    char *text = (char *)malloc(READ_LIMIT + 1);
    if (text == NULL)
        return;
    size_t used = 0;
    ssize_t n;
    while (used < READ_LIMIT && (n = pread(fd, text + used, READ_LIMIT - used, (off_t)used)) > 0)
        used += (size_t)n;
    text[used] = '\0';

    char value[64];
    struct tm parts = {};
    if (line_after(text, "\n\ttime ", value, sizeof value) &&
        sscanf(value, "%4d-%2d-%2dT%2d:%2d:%2dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
               &parts.tm_hour, &parts.tm_min, &parts.tm_sec) == 6) {
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        time_t utc = timegm(&parts);
        if (utc != (time_t)-1)
            report->written = utc;
    }
    if (!line_after(text, "\nSupport: ", report->support, sizeof report->support))
        report->support[0] = '\0';
    free(text);
}

static int state_file_path(const char *prefs_dir, char *path, size_t size)
{
    return join_path(path, size, prefs_dir, STATE_FILE_NAME);
}

static unsigned long long state_number(IniFile *state, const char *key)
{
    const char *value = vorn_getinistring(state, STATE_SECTION, key);
    return value ? strtoull(value, NULL, 10) : 0;
}

/* True when the state file names report as the one told of. */
static bool told_of(const char *prefs_dir, const CrashReport *report)
{
    char path[CRASH_REPORT_PATH_SIZE];
    if (!state_file_path(prefs_dir, path, sizeof path) || access(path, F_OK) != 0)
        return false;
    IniFile *state = vorn_openinifile_internal(path, 1);
    bool same = state != NULL && state_number(state, "device") == report->device &&
                state_number(state, "inode") == report->inode &&
                state_number(state, "size") == report->size &&
                (long long)state_number(state, "modified") == report->modified_ns;
    vorn_closeinifile(state);
    return same;
}

int find_untold_crash_report(const char *prefs_dir, CrashReport *report)
{
    if (prefs_dir == NULL || prefs_dir[0] == '\0')
        return 0;
    // One look at the directory rather than a hundred at names that are
    // not there: this runs before the window's first paint.
    DIR *dir = opendir(prefs_dir);
    if (dir == NULL)
        return 0;
    int best_fd = -1;
    char path[CRASH_REPORT_PATH_SIZE];
    while (const struct dirent *entry = readdir(dir)) {
        if (!is_report_name(entry->d_name) || !join_path(path, sizeof path, prefs_dir, entry->d_name))
            continue;
        CrashReport candidate = {};
        int fd = open_crash_report(path, &candidate);
        if (fd < 0)
            continue;
        if (best_fd >= 0 && candidate.modified_ns <= report->modified_ns) {
            close(fd);
            continue;
        }
        if (best_fd >= 0)
            close(best_fd);
        best_fd = fd;
        *report = candidate;
        snprintf(report->path, sizeof report->path, "%s", path);
    }
    closedir(dir);
    if (best_fd < 0)
        return 0;
    bool untold = !told_of(prefs_dir, report);
    if (untold)
        read_details(best_fd, report);
    close(best_fd);
    return untold;
}

int remember_crash_report_told(const char *prefs_dir, const CrashReport *report)
{
    char path[CRASH_REPORT_PATH_SIZE];
    if (!state_file_path(prefs_dir, path, sizeof path))
        return 0;
    IniFile *state = vorn_creatememinifile(1);
    char number[32];
    struct {
        const char *key;
        unsigned long long value;
    } fields[] = {
        {"device", report->device},
        {"inode", report->inode},
        {"size", report->size},
        {"modified", (unsigned long long)report->modified_ns},
    };
    bool stored = state != NULL && vorn_putinistring(state, STATE_SECTION, "report", report->path);
    for (const auto &field : fields) {
        snprintf(number, sizeof number, "%llu", field.value);
        stored = stored && vorn_putinistring(state, STATE_SECTION, field.key, number);
    }
    int saved = stored && vorn_writeinifile(state, path);
    vorn_closeinifile(state);
    return saved;
}

void crash_report_notice(const CrashReport *report, char *text, size_t size)
{
    char when[256];
    struct tm local;
    // TRANSLATORS: the date and time of a crash, in the player's local time,
    // as strftime(3) writes it: %A the day of the week, %B the month, %-d the
    // day of the month, %Y the year, %H:%M the time.
    // xgettext:no-c-format
    const char *format = _("%A, %B %-d, %Y at %H:%M");
    if (localtime_r(&report->written, &local) == NULL || strftime(when, sizeof when, format, &local) == 0)
        snprintf(when, sizeof when, "%s", "?");
    if (report->support[0] != '\0')
        snprintf(text, size,
                 _("Tharnax stopped because of an error on %s.\n\n"
                   "A report of the error was saved as\n%s\n\n"
                   "Please send that file to %s and say what you were doing when it happened."),
                 when, report->path, report->support);
    else
        snprintf(text, size,
                 _("Tharnax stopped because of an error on %s.\n\n"
                   "A report of the error was saved as\n%s\n\n"
                   "Please send that file to the game's maker and say what you were doing when it "
                   "happened."),
                 when, report->path);
}
