/* vorn.h - the Vorn runtime support library shared by the maker's games.
 *
 * Identity, data and preference paths, INI files, the configuration from
 * userprofile.txt files and the command line, the standard options, crash
 * reports and the hand-over to the maker's update and support tools.
 *
 * Compiles as C99 and as C++. Texts handed out are owned by the library and
 * never freed by the caller; output buffers come with their size.
 */
#ifndef VORN_H
#define VORN_H

#ifdef __cplusplus
extern "C" {
#endif

/* The declarations are aligned as a table. */
/* clang-format off */

/* identity, paths, privileges */
extern int vorn_demo;
void        vorn_setgamename(const char *name, const char *version, const char *description);
const char *vorn_getgamename(void);
const char *vorn_getgameversion(void);
const char *vorn_getgamedescription(void);
void        vorn_isdemo(int flag);
const char *vorn_getarch(void);
const char *vorn_gethomedir(void);
void        vorn_initpaths(const char *argv0);
const char *vorn_getdatapath(void);
const char *vorn_getprefpath(void);
const char *vorn_getcdrompath(void);
int         vorn_hascdrompath(void);
void        vorn_setcdrompath(const char *path);
void        vorn_cdpromptfunction(int (*prompt)(const char *file));
char       *vorn_getdatafile(const char *file, char *buf, int size);
char       *vorn_promptdatafile(const char *file, char *buf, int size);
char       *vorn_getpreffile(const char *file, char *buf, int size);
char       *vorn_getcdromfile(const char *file, char *buf, int size);
long long   vorn_getavailablespace(const char *path);          /* KiB, 0 on failure */
int         vorn_getmountpoint(const char *device, char *buf, unsigned int size);
void        vorn_splitpath(const char *path, char *drive, char *dir, char *file, char *ext);
void        vorn_acquireroot(void);
void        vorn_releaseroot(void);

/* INI files
 *
 * What is stored is what comes back: for any file that opened and any
 * changes that were accepted, writing it and reading it back in the same
 * mode gives the same sections, keys and values (a value of none comes back
 * as the empty text). vorn_putinistring and vorn_update_iniline refuse, with
 * 0 and one line on standard error naming the key, what the written form
 * cannot carry back:
 *   - a key that is empty or longer than 1023 characters, begins with a
 *     blank (space or tab), "#", ";" or "[", holds "=" after its first
 *     character, holds a line end or a carriage return, or ends in a blank;
 *   - a value longer than 1023 characters, holding a line end or a carriage
 *     return, or ending in a blank (blanks at its start, "=", "#" and ";"
 *     are kept);
 *   - in normal mode, a section name holding "]" or longer than 1023
 *     characters, and a null section name: a key line there must stand under
 *     a header (in no-sections mode the section name is not looked at);
 *   - for vorn_update_iniline, any value on a line without a key.
 * A file holding a NUL byte does not open: a parse error names its line.
 * Removing lines never removes the leading section (the lines before the
 * first header), so the section walk still finds the sections after it. */
typedef struct IniFile IniFile;
typedef struct IniLineIterator IniLineIterator;
typedef int (*IniLineCallback)(IniFile *file, const char *section,
                               const char *key, const char *value, void *data);
IniFile    *vorn_createinifile(const char *path);
IniFile    *vorn_createinifile_internal(const char *path, int no_sections);
IniFile    *vorn_openinifile(const char *path);
IniFile    *vorn_openinifile_internal(const char *path, int no_sections);
int         vorn_closeinifile(IniFile *file);
int         vorn_inihaschanged(IniFile *file);
const char *vorn_getinistring(IniFile *file, const char *section, const char *key);
int         vorn_putinistring(IniFile *file, const char *section, const char *key, const char *value);
int         vorn_writeinifile(IniFile *file, const char *path);
IniLineIterator *vorn_begin_iniline(IniFile *file, const char *section);
int         vorn_get_iniline(IniLineIterator *it, const char **key, const char **value);
int         vorn_update_iniline(IniLineIterator *it, const char *value);
int         vorn_next_iniline(IniLineIterator *it);
void        vorn_free_iniline(IniLineIterator *it);
int         vorn_remove_iniline(IniFile *file, const char *section, const char *key);
int         vorn_remove_current_iniline(IniLineIterator *it);
const char *vorn_begin_inisection(IniFile *file);
const char *vorn_next_inisection(IniFile *file);
int         vorn_iterate_iniline(IniFile *file, const char *section, IniLineCallback callback, void *data);

/* configuration, options, start-up */
char      **vorn_initialize(int argc, char **argv, const char *extra);
void        vorn_initialize_noparse(int argc, char **argv);
void        vorn_initconfig(void);
void        vorn_configdefault(const char *value);
void        vorn_insertconfig(const char *key, const char *value);
void        vorn_deleteconfig(const char *key);
const char *vorn_getconfig_str(const char *key);
int         vorn_getconfig_bool(const char *key);
int         vorn_getconfig_int(const char *key);
double      vorn_getconfig_float(const char *key);
int         vorn_getconfig_optstr(const char *key, const char **value);
int         vorn_writeconfig(const char *path);
void        vorn_registeroption_as(const char *name, char letter, const char *description, int kind);
void        vorn_register_stdoptions(void);
char      **vorn_parseargs(int argc, char **argv, const char *extra);
char      **vorn_getarguments(void);
void        vorn_printusage(const char *program, const char *extra);

/* crash handling and the maker's tools */
void        vorn_initsignals(void);
void        vorn_signalcleanup(void (*cleanup)(void));
void        vorn_runtrovek(const char *report);   /* does not return */
void        vorn_runupdate(int argc, char **argv); /* does not return */
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* VORN_H */
