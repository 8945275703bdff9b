#include "xpm_file.h"

#include <glib.h>
#include <stdio.h>
#include <string.h>

enum {
    MAX_SIDE = 16384,        // pixels per side
    MAX_COLOURS = 1 << 20,   // what any picture of ours is far from
    MAX_CHARS_PER_PIXEL = 31 // the loader's own limit
};

/* The strings of a C-style XPM file, in order: the text between each pair of
 * double quotes outside comments, cut out of the file's text in place. */
static GPtrArray *cut_out_strings(char *text)
{
    GPtrArray *strings = g_ptr_array_new();
    char *p = text;
    while (*p) {
        if (p[0] == '/' && p[1] == '*') {
            char *end = strstr(p + 2, "*/");
            if (!end)
                break;
            p = end + 2;
        } else if (*p == '"') {
            char *start = p + 1;
            char *end = strchr(start, '"');
            if (!end)
                break; // an unfinished string is not part of the picture
            *end = '\0';
            g_ptr_array_add(strings, start);
            p = end + 1;
        } else {
            p++;
        }
    }
    return strings;
}

/* Whether the strings hold all that their header promises. */
static int is_complete_picture(GPtrArray *strings)
{
    int width, height, colours, chars_per_pixel;
    if (strings->len < 1 || sscanf((const char *)g_ptr_array_index(strings, 0), "%d %d %d %d",
                                   &width, &height, &colours, &chars_per_pixel) != 4)
        return 0;
    if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE || colours < 1 ||
        colours > MAX_COLOURS || chars_per_pixel < 1 || chars_per_pixel > MAX_CHARS_PER_PIXEL)
        return 0;
    if (strings->len < 1u + (unsigned)colours + (unsigned)height)
        return 0;
    for (int i = 1; i <= colours; i++)
        if (strlen((const char *)g_ptr_array_index(strings, i)) < (size_t)chars_per_pixel)
            return 0;
    size_t row_length = (size_t)width * (size_t)chars_per_pixel;
    for (int i = 1 + colours; i <= colours + height; i++)
        if (strlen((const char *)g_ptr_array_index(strings, i)) != row_length)
            return 0;
    return 1;
}

char **read_xpm_strings(const char *path)
{
    gchar *text = NULL;
    if (!g_file_get_contents(path, &text, NULL, NULL))
        return NULL;
    GPtrArray *strings = cut_out_strings(text);
    if (!is_complete_picture(strings)) {
        g_ptr_array_free(strings, TRUE);
        g_free(text);
        return NULL;
    }
    // The text lives on behind the strings; the last entry remembers it.
    g_ptr_array_add(strings, NULL);
    g_ptr_array_add(strings, text);
    return (char **)g_ptr_array_free(strings, FALSE);
}

void free_xpm_strings(char **strings)
{
    if (!strings)
        return;
    char **end = strings;
    while (*end)
        end++;
    g_free(end[1]); // the file's text
    g_free(strings);
}
