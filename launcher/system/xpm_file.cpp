#include "system/xpm_file.h"
#include "vorn_file.h"

#include <errno.h>
#include <glib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    MAX_SIDE = 16384,        // pixels per side
    MAX_COLOURS = 1 << 20,   // what any picture of ours is far from
    MAX_CHARS_PER_PIXEL = 31, // the loader's own limit
    // Bytes: a picture of MAX_SIDE x MAX_SIDE needs more, but no picture of
    // ours comes near, and anything larger is no picture of ours.
    MAX_FILE_SIZE = 64 * 1024 * 1024,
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

/* A picture file for reading, or -1 when the path names no regular file of
 * at most MAX_FILE_SIZE bytes or it does not open. */
static int open_picture_file(const char *path)
{
    return vorn_file_open_read(path, MAX_FILE_SIZE, 0);
}

bool is_readable_picture_file(const char *path)
{
    int fd = open_picture_file(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

/* The whole text of a picture file, null-terminated; none when it does not
 * open (open_picture_file) or cannot be read. Free with g_free. */
static gchar *read_picture_text(const char *path)
{
    int fd = open_picture_file(path);
    if (fd < 0)
        return NULL;
    struct stat info;
    gchar *text = NULL;
    if (fstat(fd, &info) == 0) {
        // The size as it was opened: a file that grows meanwhile is cut there.
        size_t size = (size_t)info.st_size, used = 0;
        text = (gchar *)g_malloc(size + 1);
        while (used < size) {
            ssize_t n = read(fd, text + used, size - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            used += (size_t)n;
        }
        text[used] = '\0';
    }
    close(fd);
    return text;
}

char **read_xpm_strings(const char *path)
{
    gchar *text = read_picture_text(path);
    if (!text)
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

/* ---- decoding ---- */

enum { CODE_TABLE_SIZE = 1 << 16 };

// Colour index + 1 for each pixel code of the picture being decoded; 0 is a
// code the picture does not define, which GDK shows in the first colour.
// Only the entries of the current picture are set, and cleared after it.
static guint16 code_colour[CODE_TABLE_SIZE];

static unsigned pixel_code(const char *text, int chars_per_pixel)
{
    const unsigned char *p = (const unsigned char *)text;
    return chars_per_pixel == 1 ? p[0] : (unsigned)p[0] << 8 | p[1];
}

static int hex_digit(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

/* A colour string's text after its pixel code when it is exactly "c #RRGGBB"
 * between blanks: the one form decoded here. */
static bool parse_plain_colour(const char *text, guint8 rgb[3])
{
    while (g_ascii_isspace(*text))
        text++;
    if (text[0] != 'c' || !g_ascii_isspace(text[1]))
        return false;
    text++;
    while (g_ascii_isspace(*text))
        text++;
    if (*text++ != '#')
        return false;
    for (int i = 0; i < 3; i++) {
        int high = hex_digit(text[2 * i]), low = high < 0 ? -1 : hex_digit(text[2 * i + 1]);
        if (low < 0)
            return false;
        rgb[i] = (guint8)(high << 4 | low);
    }
    text += 6;
    while (g_ascii_isspace(*text))
        text++;
    return *text == '\0';
}

/* Decodes a complete picture of the common kind; null for any other kind. */
static GdkPixbuf *decode_plain_picture(char **strings)
{
    int width, height, colours, chars_per_pixel;
    sscanf(strings[0], "%d %d %d %d", &width, &height, &colours, &chars_per_pixel);
    if (chars_per_pixel > 2 || colours >= CODE_TABLE_SIZE)
        return NULL;
    // palette[0] is the first colour again, for codes the picture lacks.
    guint8(*palette)[3] = (guint8(*)[3])g_malloc((size_t)(colours + 1) * 3);
    bool plain = true;
    for (int i = 0; i < colours && plain; i++) {
        const char *entry = strings[1 + i];
        plain = parse_plain_colour(entry + chars_per_pixel, palette[i + 1]);
        // A later entry for the same code wins, as in GDK's hash table.
        code_colour[pixel_code(entry, chars_per_pixel)] = (guint16)(i + 1);
    }
    GdkPixbuf *picture = NULL;
    if (plain) {
        memcpy(palette[0], palette[1], 3);
        picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    }
    if (picture) {
        guchar *pixels = gdk_pixbuf_get_pixels(picture);
        int rowstride = gdk_pixbuf_get_rowstride(picture);
        for (int y = 0; y < height; y++) {
            const char *row = strings[1 + colours + y];
            guchar *out = pixels + (size_t)y * (size_t)rowstride;
            for (int x = 0; x < width; x++, row += chars_per_pixel, out += 3)
                memcpy(out, palette[code_colour[pixel_code(row, chars_per_pixel)]], 3);
        }
    }
    for (int i = 0; i < colours; i++)
        code_colour[pixel_code(strings[1 + i], chars_per_pixel)] = 0;
    g_free(palette);
    return picture;
}

/* The picture laid over black, as GDK's pixmaps from XPM data show it. */
static GdkPixbuf *over_black(GdkPixbuf *picture)
{
    if (!gdk_pixbuf_get_has_alpha(picture))
        return picture;
    int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
    GdkPixbuf *laid = gdk_pixbuf_composite_color_simple(picture, width, height, GDK_INTERP_NEAREST,
                                                        255, 16, 0, 0);
    GdkPixbuf *opaque = laid ? gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height) : NULL;
    if (opaque) {
        int channels = gdk_pixbuf_get_n_channels(laid);
        for (int y = 0; y < height; y++) {
            const guchar *in = gdk_pixbuf_get_pixels(laid) + y * gdk_pixbuf_get_rowstride(laid);
            guchar *out = gdk_pixbuf_get_pixels(opaque) + y * gdk_pixbuf_get_rowstride(opaque);
            for (int x = 0; x < width; x++, in += channels, out += 3)
                memcpy(out, in, 3);
        }
    }
    if (laid)
        g_object_unref(laid);
    g_object_unref(picture);
    return opaque;
}

GdkPixbuf *read_xpm_picture(const char *path)
{
    char **strings = read_xpm_strings(path);
    if (!strings)
        return NULL;
    GdkPixbuf *picture = decode_plain_picture(strings);
    if (!picture) {
        picture = gdk_pixbuf_new_from_xpm_data((const char **)strings);
        if (picture)
            picture = over_black(picture);
    }
    free_xpm_strings(strings);
    return picture;
}
