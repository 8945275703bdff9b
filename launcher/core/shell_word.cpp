// Texts that reach the shell as one word each.
#include "core/shell_word.h"

#include <string.h>

/* Characters that never need quoting in a shell word. */
static int is_plain_word(const char *text)
{
    static const char plain[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "0123456789_./:@%+=,-";
    return text[0] != '\0' && strspn(text, plain) == strlen(text);
}

int append_shell_word(char *buf, size_t size, const char *text)
{
    size_t used = strnlen(buf, size);
    if (used >= size)
        return 0;
    char *out = buf + used;
    size_t room = size - used - 1; // keep one byte for the terminator

    if (is_plain_word(text)) {
        size_t length = strlen(text);
        if (length > room)
            return 0;
        memcpy(out, text, length + 1);
        return 1;
    }
    // In single quotes nothing is special; a quote itself is ended, escaped
    // and reopened: ' becomes '\''.
    size_t n = 0;
    if (room < 2)
        return 0;
    out[n++] = '\'';
    for (const char *p = text; *p; p++) {
        const char *piece = *p == '\'' ? "'\\''" : p;
        size_t length = *p == '\'' ? 4 : 1;
        if (n + length + 1 > room) {
            out[0] = '\0'; // as it was
            return 0;
        }
        memcpy(out + n, piece, length);
        n += length;
    }
    out[n++] = '\'';
    out[n] = '\0';
    return 1;
}

int append_text(char *buf, size_t size, const char *text)
{
    size_t used = strnlen(buf, size);
    size_t length = strlen(text);
    if (used >= size || length >= size - used)
        return 0;
    memcpy(buf + used, text, length + 1);
    return 1;
}
