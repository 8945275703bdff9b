/* Bounded text helpers shared by the library's sources (not installed).
 * Every function writes at most `size` bytes and always terminates the
 * result when `size` is above zero. */
#ifndef VORN_TEXT_H
#define VORN_TEXT_H

#include <stddef.h>
#include <string.h>

/* Copies at most size - 1 characters of src into dest. Returns dest. */
static inline char *vorn_text_copy(char *dest, size_t size, const char *src)
{
    if (size == 0)
        return dest;
    size_t n = strnlen(src, size - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
    return dest;
}

/* Appends src to the text in dest, cutting it to fit. Returns dest. */
static inline char *vorn_text_append(char *dest, size_t size, const char *src)
{
    size_t used = strnlen(dest, size);
    if (used < size)
        vorn_text_copy(dest + used, size - used, src);
    return dest;
}

/* 1 when text ends with suffix. */
static inline int vorn_text_ends_with(const char *text, const char *suffix)
{
    size_t t = strlen(text), s = strlen(suffix);
    return t >= s && memcmp(text + t - s, suffix, s) == 0;
}

#endif
