// Reads /proc/PID/stat, /proc/PID/schedstat and /proc/PID/status.
#include "proc_usage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { PROC_TEXT_SIZE = 4096 };

// Reads the start of /proc/PID/<name> into text (always terminated).
static bool read_proc_file(pid_t pid, const char *name, char *text, size_t size)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, name);
    FILE *file = fopen(path, "r");
    if (!file)
        return false;
    size_t length = fread(text, 1, size - 1, file);
    fclose(file);
    text[length] = '\0';
    return length > 0;
}

bool process_cpu_ticks(pid_t pid, unsigned long long *ticks)
{
    char text[PROC_TEXT_SIZE];
    if (!read_proc_file(pid, "stat", text, sizeof text))
        return false;
    // The command name in parentheses may hold blanks; the fields follow the
    // last ')'. utime and stime are fields 14 and 15, the 12th and 13th after it.
    const char *p = strrchr(text, ')');
    if (!p)
        return false;
    p++;
    unsigned long long utime = 0, stime = 0;
    for (int field = 3; field <= 15; field++) {
        char *end;
        while (*p == ' ')
            p++;
        unsigned long long value = strtoull(p, &end, 10);
        if (field == 14)
            utime = value;
        if (field == 15)
            stime = value;
        p = field == 3 ? p + 1 : end; // field 3 is the one-letter state
    }
    *ticks = utime + stime;
    return true;
}

bool process_cpu_ns(pid_t pid, unsigned long long *ns)
{
    char text[PROC_TEXT_SIZE];
    return read_proc_file(pid, "schedstat", text, sizeof text) && sscanf(text, "%llu", ns) == 1;
}

long process_peak_rss_kib(pid_t pid)
{
    char text[PROC_TEXT_SIZE];
    if (!read_proc_file(pid, "status", text, sizeof text))
        return -1;
    const char *line = strstr(text, "\nVmHWM:");
    long kib;
    if (!line || sscanf(line + 7, "%ld", &kib) != 1)
        return -1;
    return kib;
}
