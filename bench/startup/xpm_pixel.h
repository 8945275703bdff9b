// The colours of chosen pixels of an XPM picture: what the screen must show
// there once a program has painted that picture.
#pragma once

#include <stddef.h>

struct PixelProbe {
    int x, y;          // position in the picture
    unsigned long rgb; // its colour as 0xRRGGBB, filled by read_xpm_probe_colours
};

// Fills every probe's colour from the XPM file at path. Only colours given as
// "c #RRGGBB" are understood. On failure returns false with the reason in
// error (bounded by error_size).
bool read_xpm_probe_colours(const char *path, PixelProbe *probes, int count, char *error,
                            size_t error_size);
