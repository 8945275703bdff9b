// Reads an XPM picture as text: the header string ("width height colours
// chars-per-pixel"), one string per colour, then one string per row. Only the
// rows that hold a probe are looked at.
#include "xpm_pixel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    LINE_SIZE = 16384,  // longest line accepted: a row of 4096 pixels at 4 chars each
    MAX_COLOURS = 8192, // more colours than the launcher's pictures will ever have
    MAX_CHARS_PER_PIXEL = 4,
};

struct XpmColour {
    char code[MAX_CHARS_PER_PIXEL + 1];
    unsigned long rgb;
};

struct XpmReader {
    int width, height, colour_count, chars_per_pixel;
    int strings_seen; // header, colours and rows read so far
    XpmColour colours[MAX_COLOURS];
};

static XpmReader reader;

// Parses "#RRGGBB" exactly; false for any other colour form.
static bool parse_hex_colour(const char *text, size_t length, unsigned long *rgb)
{
    if (length != 7 || text[0] != '#')
        return false;
    unsigned long value = 0;
    for (size_t i = 1; i < 7; i++) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        value = value * 16 + (unsigned long)digit;
    }
    *rgb = value;
    return true;
}

// A colour string: the pixel code, then key/value pairs; the "c" key gives
// the colour on a colour screen.
static bool read_colour(const char *text, size_t length, XpmColour *colour)
{
    size_t cpp = (size_t)reader.chars_per_pixel;
    if (length < cpp)
        return false;
    memcpy(colour->code, text, cpp);
    colour->code[cpp] = '\0';
    const char *p = text + cpp, *end = text + length;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t'))
            p++;
        const char *key = p;
        while (p < end && *p != ' ' && *p != '\t')
            p++;
        size_t key_length = (size_t)(p - key);
        while (p < end && (*p == ' ' || *p == '\t'))
            p++;
        const char *value = p;
        while (p < end && *p != ' ' && *p != '\t')
            p++;
        if (key_length == 1 && key[0] == 'c')
            return parse_hex_colour(value, (size_t)(p - value), &colour->rgb);
    }
    return false;
}

static const XpmColour *find_colour(const char *code)
{
    size_t cpp = (size_t)reader.chars_per_pixel;
    for (int i = 0; i < reader.colour_count; i++)
        if (memcmp(reader.colours[i].code, code, cpp) == 0)
            return &reader.colours[i];
    return NULL;
}

// Takes one quoted string of the file; false with a message on a malformed one.
static bool take_string(const char *text, size_t length, PixelProbe *probes, int count, char *error,
                        size_t error_size)
{
    int index = reader.strings_seen++;
    if (index == 0) {
        char header[128];
        snprintf(header, sizeof header, "%.*s", (int)length, text);
        if (sscanf(header, "%d %d %d %d", &reader.width, &reader.height, &reader.colour_count,
                   &reader.chars_per_pixel) != 4 ||
            reader.width <= 0 || reader.height <= 0 || reader.colour_count <= 0 ||
            reader.colour_count > MAX_COLOURS || reader.chars_per_pixel <= 0 ||
            reader.chars_per_pixel > MAX_CHARS_PER_PIXEL) {
            snprintf(error, error_size, "unsupported XPM header \"%s\"", header);
            return false;
        }
        for (int i = 0; i < count; i++)
            if (probes[i].x < 0 || probes[i].x >= reader.width || probes[i].y < 0 ||
                probes[i].y >= reader.height) {
                snprintf(error, error_size, "pixel (%d, %d) lies outside the %dx%d picture",
                         probes[i].x, probes[i].y, reader.width, reader.height);
                return false;
            }
        return true;
    }
    if (index <= reader.colour_count) {
        if (!read_colour(text, length, &reader.colours[index - 1])) {
            snprintf(error, error_size, "colour %d is not of the form \"c #RRGGBB\"", index);
            return false;
        }
        return true;
    }
    int row = index - 1 - reader.colour_count;
    if (row >= reader.height)
        return true; // extensions after the rows do not matter here
    size_t cpp = (size_t)reader.chars_per_pixel;
    if (length != (size_t)reader.width * cpp) {
        snprintf(error, error_size, "row %d has %zu characters, not %zu", row, length,
                 (size_t)reader.width * cpp);
        return false;
    }
    for (int i = 0; i < count; i++) {
        if (probes[i].y != row)
            continue;
        const XpmColour *colour = find_colour(text + (size_t)probes[i].x * cpp);
        if (!colour) {
            snprintf(error, error_size, "pixel (%d, %d) has an undefined colour", probes[i].x, row);
            return false;
        }
        probes[i].rgb = colour->rgb;
    }
    return true;
}

bool read_xpm_probe_colours(const char *path, PixelProbe *probes, int count, char *error,
                            size_t error_size)
{
    FILE *file = fopen(path, "r");
    if (!file) {
        snprintf(error, error_size, "cannot open %s", path);
        return false;
    }
    memset(&reader, 0, sizeof reader);
    static char line[LINE_SIZE];
    bool ok = true;
    while (ok && fgets(line, sizeof line, file)) {
        size_t length = strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            snprintf(error, error_size, "a line of %s is longer than %d bytes", path,
                     LINE_SIZE - 2);
            ok = false;
            break;
        }
        // Each quoted string on the line; the pictures' comments hold no quotes.
        const char *p = line;
        while (ok && (p = strchr(p, '"')) != NULL) {
            const char *close = strchr(p + 1, '"');
            if (!close)
                break;
            ok = take_string(p + 1, (size_t)(close - p - 1), probes, count, error, error_size);
            p = close + 1;
        }
    }
    fclose(file);
    if (ok && reader.strings_seen < 1 + reader.colour_count + reader.height) {
        snprintf(error, error_size, "%s ends before its last row", path);
        ok = false;
    }
    return ok;
}
