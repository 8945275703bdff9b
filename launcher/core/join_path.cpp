/*
 * Joins a directory and a name with a single slash, failing rather than cutting the result.
 */
#include "core/join_path.h"

#include <stdio.h>
#include <string.h>

int join_path(char *buf, size_t size, const char *dir, const char *name)
{
    size_t length = strlen(dir);
    const char *separator = length > 0 && dir[length - 1] == '/' ? "" : "/";
    int n = snprintf(buf, size, "%s%s%s", dir, separator, name);
    // snprintf returns the length it wanted, so n of size or more means the text was cut.
    return n >= 0 && (size_t)n < size;
}
