/* An INI file that lives only in memory: see vorn.h. */
#include "vorn.h"
#include "vorn_ini_internal.h"

IniFile *vorn_creatememinifile(int no_sections)
{
    /* No path: vorn_writeinifile needs one given to it. */
    return vorn_ini_new_in_memory("", no_sections);
}
