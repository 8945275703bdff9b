/* Opening files without trusting what stands at a name (not installed).
 * The files the library, the launcher and vorn-symbolize read, and those
 * they create, go through these two calls, so that a link, a pipe, a device
 * or a directory where a file is expected is refused in one place. (Saving
 * an INI file follows links on purpose, to keep them, and replaces the file
 * by a rename; see vorn_writeinifile.)
 *
 * Both are plain system calls and fixed values only - no allocation, no
 * stdio - so that the crash handler may call them from a signal handler.
 * They return a descriptor (close-on-exec, blocking) or -1 with errno set:
 *   ELOOP   the name is a symbolic link and the call does not follow one
 *   EISDIR  the name is a directory
 *   EINVAL  the name is something else that is not a regular file: a pipe,
 *           a device or a socket (vorn_file_error_text says so)
 *   EFBIG   the file is larger than the caller's limit
 *   EMLINK  the file has other names too (hard links) and the call refuses
 *           to write through them
 * and whatever open(2) says otherwise. Nothing is ever waited on: a pipe
 * without a writer is refused at once. */
#ifndef VORN_FILE_H
#define VORN_FILE_H

#include <sys/types.h>

enum {
    VORN_FILE_NOFOLLOW = 1, /* refuse a symbolic link at the name (reading) */
    VORN_FILE_TRUNCATE = 2, /* empty an existing file (creating) */
    VORN_FILE_EXCLUSIVE = 4, /* fail with EEXIST when anything is at the name (creating) */
    VORN_FILE_READ_TOO = 8, /* open for reading and writing (creating) */
    VORN_FILE_ONE_NAME = 16, /* refuse a file with hard links, which writing
                                would change under its other names (creating) */
};

/* Opens a regular file of at most max_size bytes (of any size when max_size
 * is negative) for reading. Links are followed unless flags hold
 * VORN_FILE_NOFOLLOW. */
int vorn_file_open_read(const char *path, off_t max_size, int flags);

/* Opens a regular file for writing, creating it with mode when it is
 * missing; never through a symbolic link at the name. An existing file is
 * emptied only with VORN_FILE_TRUNCATE, and only once it is known to be a
 * regular file. */
int vorn_file_create(const char *path, mode_t mode, int flags);

/* The text of an error of the two calls above: strerror's, except for a
 * name that is not a regular file. Not for a signal handler. */
const char *vorn_file_error_text(int error);

#endif
