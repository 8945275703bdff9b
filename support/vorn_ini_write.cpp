/* vorn_ini_write.cpp - writing an INI file, checked and safe.
 *
 * What the store writes must read back as it stands in memory: before a
 * change is stored, the texts are checked against what the written form can
 * carry (a key cannot hold "=", a value no line end, ...), and a change that
 * could not be read back is refused with a message naming the key. A file
 * is saved by writing the whole text to a new file beside the old one and
 * renaming it over the old one once every byte is on disk, so that a failure
 * at any step leaves the old file as it was; links to the file are followed
 * and kept, and the new file gets the old one's owner and mode. Where a file
 * may be written but not replaced (a pipe, a device, a directory that takes
 * no new file), the text is made in memory first and written over the old
 * bytes. The configuration's vorn_writeconfig saves userprofile.txt through
 * the same path.
 */
#include "vorn_ini_records.h"
#include "vorn_text.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    INI_MAX_LINK_HOPS = 40, /* links followed from the path given, as the kernel follows them */
};

/* ---- what the written form carries back ----------------------------------- */

/* 1 when a section name, key or value, written as vorn_writeinifile writes
 * it, reads back as the same text. The reader keeps 1023 characters of a
 * token; section names keep every character up to "]"; keys and values end
 * at a line end, lose carriage returns and trailing blanks; a key also ends
 * at "=" (a first "=" is its own), and a line that starts with a blank, "#",
 * ";" or "[" is not a key line. */
int ini_reads_back(TextRole role, const char *text)
{
    size_t length = strlen(text);
    if (length > INI_TOKEN_SIZE - 1)
        return 0;
    if (role == SECTION_NAME_TEXT)
        return strchr(text, ']') == NULL;
    if (strpbrk(text, "\r\n") ||
        (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')))
        return 0;
    if (role == VALUE_TEXT)
        return 1;
    return length > 0 && !strchr(" \t#;[", text[0]) && !strchr(text + 1, '=');
}

/* Why a key line cannot be stored as given, or none when it can. In normal
 * mode a key line must stand under a header: before the first one it is a
 * parse error, and in a later unnamed section it would join the section
 * before it. */
const char *ini_unstorable_part(const IniFile *file, const char *section_name, const char *key,
                                const char *value)
{
    if (!ini_reads_back(KEY_TEXT, key))
        return "the file cannot hold this key";
    if (value && !ini_reads_back(VALUE_TEXT, value))
        return "the file cannot hold its value";
    if (file->no_sections || !section_name)
        return NULL; /* no name to carry back */
    if (!ini_reads_back(SECTION_NAME_TEXT, section_name))
        return "the file cannot hold its section name";
    return NULL;
}

/* One line on standard error naming a refused key, its control characters
 * shown as escapes so that the message stays one line. */
void ini_report_refused(const char *key, const char *reason)
{
    enum { SHOWN_CHARACTERS = 80 };
    char shown[SHOWN_CHARACTERS * 4 + 1]; /* an escape takes up to 4 bytes */
    size_t used = 0;
    const unsigned char *c = (const unsigned char *)key;
    for (int count = 0; *c && count < SHOWN_CHARACTERS; c++, count++) {
        if (*c == '\n' || *c == '\r' || *c == '\t' || *c == '"' || *c == '\\') {
            shown[used++] = '\\';
            shown[used++] = *c == '\n' ? 'n' : *c == '\r' ? 'r' : *c == '\t' ? 't' : (char)*c;
        } else if (*c < 0x20 || *c == 0x7f) {
            snprintf(shown + used, sizeof shown - used, "\\x%02x", *c);
            used += 4;
        } else {
            shown[used++] = (char)*c;
        }
    }
    shown[used] = '\0';
    fprintf(stderr, "INI: key \"%s%s\" not stored: %s\n", shown, *c ? "..." : "", reason);
}

/* ---- writing ------------------------------------------------------------ */

/* A run: its empty lines, then its text, which is in the written form. */
static int write_run(const IniLine *run, FILE *output)
{
    char line_ends[4096];
    if (run->run.empty_lines > 0)
        memset(line_ends, '\n', sizeof line_ends);
    for (size_t left = run->run.empty_lines; left > 0;) {
        size_t count = left < sizeof line_ends ? left : sizeof line_ends;
        if (fwrite(line_ends, 1, count, output) != count)
            return 0;
        left -= count;
    }
    return run->run.length == 0 ||
           fwrite(run->run.text, 1, run->run.length, output) == run->run.length;
}

/* The written form: "[name]" headers for named sections; key lines as the
 * key, "=", the value and one space; comments as " ;" and the comment. */
static int write_sections(const IniFile *file, FILE *output)
{
    for (const IniSection *section = file->sections; section; section = section->next) {
        if (section->name && fprintf(output, "[%s]\n", section->name) < 0)
            return 0;
        for (const IniLine *line = section->lines; line; line = line->next) {
            if (line->flags & INI_RUN) {
                if (!write_run(line, output))
                    return 0;
                continue;
            }
            if (fwrite(ini_key_of(line), 1, line->key_length, output) != line->key_length ||
                fputc('=', output) == EOF)
                return 0;
            if (line->key.value && fputs(line->key.value, output) == EOF)
                return 0;
            if (fputs(" \n", output) == EOF)
                return 0;
        }
    }
    return 1;
}

/* Follows symbolic links from path to the file they finally name, so that
 * replacing that file keeps the links. A missing file ends the walk. */
static int follow_links(const char *path, char *out, size_t size)
{
    if (strlen(path) >= size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    vorn_text_copy(out, size, path);
    for (int hops = 0; hops < INI_MAX_LINK_HOPS; hops++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return 1;
        char link[INI_PATH_SIZE];
        ssize_t length = readlink(out, link, sizeof link);
        if (length < 0)
            return 0;
        if ((size_t)length >= sizeof link) {
            errno = ENAMETOOLONG;
            return 0;
        }
        link[length] = '\0';
        if (link[0] == '/') {
            out[0] = '\0';
        } else {
            /* a relative link is relative to the directory holding it */
            char *slash = strrchr(out, '/');
            if (slash)
                slash[1] = '\0';
            else
                out[0] = '\0';
        }
        if (strlen(out) + strlen(link) >= size) {
            errno = ENAMETOOLONG;
            return 0;
        }
        vorn_text_append(out, size, link);
    }
    errno = ELOOP;
    return 0;
}

/* A template for mkstemp beside target, in the same directory, so that the
 * finished file can be renamed over the target. */
static int temp_template_beside(const char *target, char *out, size_t size)
{
    static const char suffix[] = ".vorn-ini-XXXXXX";
    const char *slash = strrchr(target, '/');
    size_t directory_length = slash ? (size_t)(slash - target) + 1 : 0;
    if (directory_length + sizeof suffix > size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    memcpy(out, target, directory_length);
    memcpy(out + directory_length, suffix, sizeof suffix);
    return 1;
}

/* The mask read when the library was loaded, before a game starts threads:
 * for a kernel that does not show the mask (below). */
static mode_t umask_at_load;

__attribute__((constructor)) static void remember_umask(void)
{
    umask_at_load = umask(0);
    umask(umask_at_load);
}

/* The process's file mode creation mask, read without changing it: setting
 * it to read it back would leave it 0 for a moment for every other thread,
 * and their new files would ignore it. The kernel shows it in the "Umask:"
 * line of /proc/self/status. */
static mode_t current_umask(void)
{
    char status[1024];
    ssize_t length = -1;
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        length = read(fd, status, sizeof status - 1);
        close(fd);
    }
    if (length <= 0)
        return umask_at_load;
    status[length] = '\0';
    const char *line = strstr(status, "\nUmask:");
    if (!line)
        return umask_at_load;
    char *end;
    unsigned long mask = strtoul(line + sizeof "\nUmask:" - 1, &end, 8);
    return end != line + sizeof "\nUmask:" - 1 ? (mode_t)(mask & 0777) : umask_at_load;
}

/* Gives the new file fd the owner, group and permission bits of the file it
 * replaces (old), or those a newly created file would get (no old). Returns 0
 * when it cannot: only a privileged writer may give a file to another owner,
 * or to a group it is not a member of. */
static int take_target_mode(int fd, const struct stat *old)
{
    if (!old)
        return fchmod(fd, 0666 & ~current_umask()) == 0;
    struct stat now;
    if (fstat(fd, &now) != 0)
        return 0;
    if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
        return 0;
    /* after the owner: giving a file away clears its set-ID bits */
    return fchmod(fd, old->st_mode & 07777) == 0;
}

enum Replacement { REPLACED, NOT_REPLACED, CANNOT_REPLACE };

/* Writes the whole text to a new file beside target and renames it over the
 * target once every byte of it is safely written, so that a failure at any
 * step leaves the target as it was (old: the target's status, none for a new
 * target). CANNOT_REPLACE, with errno set and nothing printed or left behind,
 * when the directory takes no new file or the new file cannot have the old
 * one's owner, group and mode; NOT_REPLACED, reported, when writing failed. */
static Replacement write_replacement(const IniFile *file, const char *target,
                                     const struct stat *old)
{
    char temp_path[INI_PATH_SIZE];
    int fd = -1;
    if (temp_template_beside(target, temp_path, sizeof temp_path))
        fd = mkostemp(temp_path, O_CLOEXEC);
    if (fd < 0)
        return CANNOT_REPLACE;
    FILE *output = NULL;
    if (!take_target_mode(fd, old) || !(output = fdopen(fd, "wb"))) {
        int error = errno;
        close(fd);
        unlink(temp_path);
        errno = error;
        return CANNOT_REPLACE;
    }

    const char *failed_step = NULL;
    int error = 0;
    if (!write_sections(file, output) || fflush(output) != 0)
        failed_step = "INI fwrite";
    else if (fsync(fd) != 0)
        failed_step = "INI fsync";
    if (failed_step)
        error = errno;
    if (fclose(output) != 0 && !failed_step) {
        failed_step = "INI fclose";
        error = errno;
    }
    if (!failed_step && rename(temp_path, target) != 0) {
        failed_step = "INI rename";
        error = errno;
    }
    if (failed_step) {
        unlink(temp_path);
        errno = error;
        perror(failed_step);
        return NOT_REPLACED;
    }
    return REPLACED;
}

/* Room for length bytes from the start of fd, so that writing them cannot run
 * out of space. 0 only when the room is known to be missing: where the file
 * system cannot reserve, the write itself finds out. */
static int reserve_room(int fd, size_t length)
{
    int error = length > 0 ? posix_fallocate(fd, 0, (off_t)length) : 0;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
        errno = error;
        return 0;
    }
    return 1;
}

static int write_fully(int fd, const char *text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return 0;
        }
        text += n;
        length -= (size_t)n;
    }
    return 1;
}

/* Writes the text over the target's own bytes through fd, open for writing
 * at its start: for a target that may be written but not replaced (its
 * directory takes no new file, its owner or group cannot be given to a new
 * file, or it is a pipe or a device). The text is made in memory and room for
 * it reserved first, so that a full disk leaves the old text whole. A write
 * error after that can leave the start of the new text over the old one; a
 * failed cut, the new text followed by the end of the old one. */
static int write_in_place(const IniFile *file, int fd, const struct stat *old)
{
    char *text = NULL;
    size_t length = 0;
    FILE *memory = open_memstream(&text, &length);
    if (!memory) {
        perror("INI open_memstream");
        return 0;
    }
    int made = write_sections(file, memory) && fflush(memory) == 0;
    int error = errno;
    fclose(memory); /* flushed: nothing is left to fail */
    if (!made) {
        free(text);
        errno = error;
        perror("INI fwrite");
        return 0;
    }

    int regular = S_ISREG(old->st_mode);
    const char *failed_step = NULL;
    if (fcntl(fd, F_SETFL, 0) != 0)
        failed_step = "INI fcntl";
    else if (regular && !reserve_room(fd, length))
        failed_step = "INI posix_fallocate";
    else if (!write_fully(fd, text, length))
        failed_step = "INI write";
    else if (regular && ftruncate(fd, (off_t)length) != 0)
        failed_step = "INI ftruncate";
    else if (regular && fsync(fd) != 0)
        failed_step = "INI fsync";
    error = errno;
    free(text);
    if (failed_step) {
        errno = error;
        perror(failed_step);
        return 0;
    }
    return 1;
}

/* ---- saving ------------------------------------------------------------- */

int ini_save(const IniFile *file, const char *target)
{
    char real_target[INI_PATH_SIZE];
    if (target[0] == '\0') {
        errno = ENOENT;
        perror("INI fopen(wb)");
        return 0;
    }
    if (!follow_links(target, real_target, sizeof real_target)) {
        perror("INI readlink");
        return 0;
    }
    /* Opened as a plain write would open it, without cutting it: a target
     * that the writer may not write is left alone. A pipe without a reader
     * fails rather than waits. */
    struct stat old;
    int fd = open(real_target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        perror("INI fopen(wb)");
        return 0;
    }
    if (fd >= 0 && fstat(fd, &old) != 0) {
        perror("INI fstat");
        close(fd);
        return 0;
    }

    Replacement replaced = CANNOT_REPLACE;
    if (fd < 0 || S_ISREG(old.st_mode)) /* a pipe or a device is written, never replaced */
        replaced = write_replacement(file, real_target, fd >= 0 ? &old : NULL);
    int saved = replaced == REPLACED;
    if (replaced == CANNOT_REPLACE && fd < 0) {
        perror("INI fopen(wb)"); /* a new file, and its directory takes none */
    } else if (replaced == CANNOT_REPLACE) {
        saved = write_in_place(file, fd, &old);
        if (close(fd) != 0 && saved) {
            perror("INI close");
            saved = 0;
        }
        fd = -1;
    }
    if (fd >= 0)
        close(fd); /* only opened to see that a plain write could write it */
    return saved;
}
