// Reading an XPM picture file into the array of strings that GDK's XPM data
// loader takes: GDK's own file loader reads a character at a time, which
// made loading the launcher's pictures most of its start-up.
#pragma once

// The picture's strings (header, colours, rows), followed by a null entry,
// or null when the file cannot be read or is not a well-formed XPM picture.
// Well-formed means every string the header promises is there, with rows of
// exactly its width, so the loader never reads past the text. Free with
// free_xpm_strings.
char **read_xpm_strings(const char *path);
void free_xpm_strings(char **strings);
