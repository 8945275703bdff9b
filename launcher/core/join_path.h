// Paths made of a directory and a name, the one way the launcher makes them.
#pragma once

#include <stddef.h>

// "<dir>/<name>" with exactly one "/" between them (none added when dir ends
// in one), never cut: returns 0 when the result does not fit the buffer.
int join_path(char *buf, size_t size, const char *dir, const char *name);
