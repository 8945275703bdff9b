/* Opening files without trusting what stands at a name: see vorn_file.h. */
#include "vorn_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Keeps fd when it is a regular file of at most max_size bytes (none when
 * max_size is negative) and makes it blocking again; else closes it. */
static int keep_if_regular(int fd, off_t max_size)
{
    struct stat info;
    int error = 0, flags = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (max_size >= 0 && info.st_size > max_size)
        error = EFBIG;
    else if ((flags = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0)
        return fd;
    close(fd);
    errno = error;
    return -1;
}

int vorn_file_open_read(const char *path, off_t max_size, int flags)
{
    // O_NONBLOCK: a pipe without a writer opens at once instead of waiting,
    // and is refused by the look at what was opened.
    int open_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (flags & VORN_FILE_NOFOLLOW)
        open_flags |= O_NOFOLLOW;
    int fd = open(path, open_flags);
    if (fd < 0)
        return -1;
    return keep_if_regular(fd, max_size);
}

int vorn_file_create(const char *path, mode_t mode, int flags)
{
    // Without O_TRUNC: a device or a pipe at the name must not be touched.
    int open_flags = (flags & VORN_FILE_READ_TOO ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW |
                     O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (flags & VORN_FILE_EXCLUSIVE)
        open_flags |= O_EXCL;
    int fd = open(path, open_flags, mode);
    if (fd < 0) {
        if (errno == ENXIO) // a pipe without a reader, or a device without its unit
            errno = EINVAL;
        return -1;
    }
    fd = keep_if_regular(fd, -1);
    if (fd >= 0 && (flags & VORN_FILE_ONE_NAME)) {
        struct stat info;
        int error = fstat(fd, &info) != 0 ? errno : info.st_nlink > 1 ? EMLINK : 0;
        if (error != 0) {
            close(fd);
            errno = error;
            return -1;
        }
    }
    if (fd >= 0 && (flags & VORN_FILE_TRUNCATE) && ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

const char *vorn_file_error_text(int error)
{
    if (error == EINVAL)
        return "Not a regular file";
    return strerror(error);
}
