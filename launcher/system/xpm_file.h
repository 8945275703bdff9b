// Reading the launcher's XPM picture files. GDK's own file loader reads a
// character at a time and looks every pixel up in a hash table, which made
// loading the launcher's pictures most of its start-up; this reads a file
// whole and decodes the common kind of picture (one or two characters per
// pixel, colours given as "c #RRGGBB") through a table, and hands any other
// kind to GDK's loader. Both give the same pixels.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// Whether the path names a picture file that can be read: a regular file of
// at most the size a picture may have, which opens. Reads nothing of it, so
// that a missing picture is found before any is decoded.
bool is_readable_picture_file(const char *path);

// The picture's strings (header, colours, rows), followed by a null entry,
// or null when the file cannot be read or is not a well-formed XPM picture.
// Well-formed means every string the header promises is there, with rows of
// exactly its width, so the loader never reads past the text. Free with
// free_xpm_strings.
char **read_xpm_strings(const char *path);
void free_xpm_strings(char **strings);

// The picture in the file as GDK makes a pixmap of it: opaque RGB, where a
// transparent colour ("None") shows black. Null when read_xpm_strings
// refuses the file or GDK cannot decode it.
GdkPixbuf *read_xpm_picture(const char *path);
