/* What the library's own sources use of the INI store beyond vorn.h (not
 * installed). */
#ifndef VORN_INI_INTERNAL_H
#define VORN_INI_INTERNAL_H

#include "vorn.h"

/* An empty file in memory (its leading section only) that nothing has
 * touched on disk yet: vorn_writeinifile later replaces the file at path as
 * a whole, or leaves it as it was. None when memory runs out. */
IniFile *vorn_ini_new_in_memory(const char *path, int no_sections);

#endif
