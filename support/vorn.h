/* vorn.h - the Vorn runtime support library shared by the maker's games.
 *
 * Identity, data and preference paths, INI files, the configuration from
 * userprofile.txt files and the command line, the standard options, crash
 * reports and the hand-over to the maker's update and support tools. The
 * manual page vorn(3) gives an overview; each function is described below.
 *
 * Compiles as C99 and as C++ and needs only the C library. Link with
 * `pkg-config --cflags --libs vorn`, or in CMake with find_package(vorn) and
 * the target vorn::vorn (static archive) or vorn::vorn_shared (libvorn.so.1).
 *
 * Texts handed out (const char *) belong to the library, or to the INI file
 * they came from: the caller never frees or changes them, and each function
 * says until when they stay valid. Output buffers come with their size in
 * bytes; what is written into them is always terminated.
 *
 * Threads: the identity, the paths, the start-up, the configuration and the
 * options belong to one thread (the one that runs vorn_initialize); once the
 * start-up is done the getters may be read from any thread as long as
 * nothing changes them. An IniFile may be used from any thread, but from one
 * at a time: give each thread its own files. Threads with their own files may
 * use them all at once: what the INI store keeps for the whole process is
 * shared safely, and saving reads the umask without changing it. The crash
 * handler serves every thread (see below); vorn_initthread prepares a thread
 * the game creates for a stack overflow.
 */
#ifndef VORN_H
#define VORN_H

/* The library's version. The shared library's soname carries the major
 * number: libvorn.so.1. */
#define VORN_VERSION_MAJOR 1
#define VORN_VERSION_MINOR 4
#define VORN_VERSION_PATCH 0

/* The kinds of option for vorn_registeroption_as. */
#define VORN_OPTION_NO_ARGUMENT       0 /* a flag, recorded with the value "1" */
#define VORN_OPTION_REQUIRED_ARGUMENT 1 /* takes the next argument as its value */
#define VORN_OPTION_OPTIONAL_ARGUMENT 2 /* the same, or no value at the end of the line */

/* Marks the functions that never return to their caller. */
#if defined(__GNUC__)
#define VORN_NORETURN __attribute__((__noreturn__))
#elif defined(__cplusplus) && __cplusplus >= 201103L
#define VORN_NORETURN [[noreturn]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VORN_NORETURN _Noreturn
#else
#define VORN_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The declarations are aligned as a table, each with its description above. */
/* clang-format off */

/* ---- identity, paths, privileges ----
 * vorn_setgamename comes first, then the start-up (vorn_initialize, or
 * vorn_initpaths alone), which computes the paths. Unless said otherwise the
 * getters hand out the library's own buffers, valid for the whole process. */

/* Non-zero in a demo: set by vorn_isdemo, or by a game name ending in "_demo". */
extern int vorn_demo;
/* Sets the identity: name and version (each cut to 100 characters) and the
 * description "<description> <version>" (cut to 255). Null counts as "". A name
 * ending in "_demo" sets vorn_demo; nothing here clears it. */
void        vorn_setgamename(const char *name, const char *version, const char *description);
/* The game name; "" before vorn_setgamename. Changes when it runs again. */
const char *vorn_getgamename(void);
/* The game version; "" before vorn_setgamename. Changes when it runs again. */
const char *vorn_getgameversion(void);
/* "<description> <version>"; "" before vorn_setgamename. Changes when it runs again. */
const char *vorn_getgamedescription(void);
/* Stores flag in vorn_demo. */
void        vorn_isdemo(int flag);
/* The processor family: always "x86", a constant text. */
const char *vorn_getarch(void);
/* The user's home directory: HOME when it is set and not empty, else the
 * password database's entry for the real user, else ".". The text is HOME's
 * own or a library buffer: valid until HOME changes or the next call. */
const char *vorn_gethomedir(void);
/* Computes the data path (the directory that really holds the program, found
 * from argv0 as a shell would, links followed; <NAME>_DATA, the game name in
 * upper case, overrides it) and the preference path <home>/.vorn/<game name>,
 * creating ~/.vorn and that directory when missing (mode 0700, saying so on
 * standard output). Without a game name, argv0 becomes the name, with version
 * "0.1". Called once by the start-up. */
void        vorn_initpaths(const char *argv0);
/* The data path, without a trailing "/"; "" before vorn_initpaths. */
const char *vorn_getdatapath(void);
/* The preference path <home>/.vorn/<game name>; "" before vorn_initpaths. */
const char *vorn_getprefpath(void);
/* The CD-ROM path; "" when none is set. Changes with vorn_setcdrompath. */
const char *vorn_getcdrompath(void);
/* 1 when a CD-ROM path is set, else 0. */
int         vorn_hascdrompath(void);
/* Sets the CD-ROM path (a copy, cut to 4095 characters); null or "" unsets it. */
void        vorn_setcdrompath(const char *path);
/* Sets the function vorn_promptdatafile calls to ask for the CD-ROM; it gets
 * the relative file name and returns non-zero once the disc is in. Null: none. */
void        vorn_cdpromptfunction(int (*prompt)(const char *file));
/* Composes "<data path>/<file>" into buf; when that file is not readable and
 * a CD-ROM path is set, "<CD-ROM path>/<file>" instead (not tested). Returns
 * buf, which holds "" when the name does not fit size bytes. */
char       *vorn_getdatafile(const char *file, char *buf, int size);
/* As vorn_getdatafile; when the CD-ROM file is not readable either, calls the
 * prompt function until it returns non-zero (never from inside the prompt).
 * Returns buf, holding the CD-ROM name ("" when it does not fit). */
char       *vorn_promptdatafile(const char *file, char *buf, int size);
/* Composes "<preference path>/<file>" into buf. Returns buf, which holds ""
 * when the name does not fit size bytes. */
char       *vorn_getpreffile(const char *file, char *buf, int size);
/* Composes "<CD-ROM path>/<file>" into buf. Returns buf, which holds "" when
 * the name does not fit size bytes. */
char       *vorn_getcdromfile(const char *file, char *buf, int size);
/* Free space for unprivileged users on the file system holding path, in KiB;
 * 0 when it cannot be queried. */
long long   vorn_getavailablespace(const char *path);          /* KiB, 0 on failure */
/* Finds where device (links followed) is mounted, from /etc/mtab, and copies
 * the mount directory into buf. 1 when found; 0 when not mounted (buf all
 * zeros); -1 for a null device, a device that cannot be resolved (reported on
 * standard error), an unreadable mount table, or a directory that does not fit. */
int         vorn_getmountpoint(const char *device, char *buf, unsigned int size);
/* Splits path at its last "/" (else its last backslash): dir gets the part
 * before with a "/" ("" without a separator), file the rest up to its last
 * dot, ext the rest from that dot ("" without one); drive is always "".
 * drive and dir may be null; every buffer must hold as much as path. */
void        vorn_splitpath(const char *path, char *drive, char *dir, char *file, char *ext);
/* Takes a hold on root privileges: the first hold makes the effective user
 * root (when the program is set-user-ID root). System call results are ignored. */
void        vorn_acquireroot(void);
/* Gives a hold back; with none left the effective user is the real user
 * again. Without any hold it simply drops to the real user, as start-up does. */
void        vorn_releaseroot(void);

/* ---- INI files ----
 * A file is held in memory as sections of key/value, comment and blank lines,
 * and written back in the same order. Keys and section names compare ignoring
 * case: the letters A to Z equal a to z, whatever the locale; other bytes
 * equal only themselves. In a file opened in no-sections mode every section
 * matches whatever name is given; otherwise a null section name matches no
 * section. Lookups, changes and removals take the same time however large
 * the file is (the first lookup in a section name indexes it). Every
 * function accepts a null file or iterator and then does nothing and returns
 * 0 (or null). Texts handed out belong to the file: valid until their line is
 * changed or removed or the file is closed.
 *
 * What is stored is what comes back: for any file that opened and any
 * changes that were accepted, writing it and reading it back in the same
 * mode gives the same sections, keys and values (a value of none comes back
 * as the empty text). The one exception is a key stored with a null section
 * name in normal mode: each such call appends an unnamed section holding
 * the line, written without a header, and such lines are read back in
 * no-sections mode, the way userprofile.txt is written and read. vorn_putinistring and vorn_update_iniline refuse, with
 * 0 and one line on standard error naming the key, what the written form
 * cannot carry back:
 *   - a key that is empty or longer than 1023 characters, begins with a
 *     blank (space or tab), "#", ";" or "[", holds "=" after its first
 *     character, holds a line end or a carriage return, or ends in a blank;
 *   - a value longer than 1023 characters, holding a line end or a carriage
 *     return, or ending in a blank (blanks at its start, "=", "#" and ";"
 *     are kept);
 *   - in normal mode, a section name holding "]" or longer than 1023
 *     characters (in no-sections mode the section name is not looked at);
 *   - for vorn_update_iniline, any value on a line without a key.
 * A file holding a NUL byte does not open: a parse error names its line.
 * Removing lines never removes the leading section (the lines before the
 * first header), so the section walk still finds the sections after it. */
typedef struct IniFile IniFile;
typedef struct IniLineIterator IniLineIterator;
/* Called by vorn_iterate_iniline for each line; key and value are null on
 * comment and blank lines. The results are added up. */
typedef int (*IniLineCallback)(IniFile *file, const char *section,
                               const char *key, const char *value, void *data);
/* vorn_createinifile_internal(path, 0). */
IniFile    *vorn_createinifile(const char *path);
/* Creates the file on disk at once, or empties it, and returns an empty file
 * in memory; null when it cannot be created, also when a link, a pipe, a
 * device or a directory stands at the name. Close it with vorn_closeinifile. */
IniFile    *vorn_createinifile_internal(const char *path, int no_sections);
/* An empty file that lives only in memory: nothing is read or created on
 * disk. It has no path of its own, so vorn_writeinifile writes it only to a
 * path it is given. no_sections as for vorn_openinifile_internal. Null when
 * memory runs out. Close it with vorn_closeinifile. */
IniFile    *vorn_creatememinifile(int no_sections);
/* vorn_openinifile_internal(path, 0). */
IniFile    *vorn_openinifile(const char *path);
/* Reads and parses the file. A missing file is created empty, except in
 * no-sections mode (no_sections non-zero), which returns null. Null too when
 * the file cannot be read, or when it is rejected with a message on standard
 * error: a key line before the first header (except in no-sections mode), a
 * line without "=" or a NUL byte; a pipe, a device, a directory or a file
 * over 1 GiB at the name (never waited on). A header cut off at the end is a
 * warning only, and the section it began is dropped. Texts longer
 * than 1023 characters are cut. Close the result with vorn_closeinifile. */
IniFile    *vorn_openinifile_internal(const char *path, int no_sections);
/* Releases the file and everything it holds; changes not written are lost.
 * 1, or 0 for a null file. */
int         vorn_closeinifile(IniFile *file);
/* 1 when the file changed since it was read or last written, else 0. */
int         vorn_inihaschanged(IniFile *file);
/* The value of key in the first matching section that has it; null when none
 * has it, or when the line has no value. The text belongs to the file. */
const char *vorn_getinistring(IniFile *file, const char *section, const char *key);
/* Sets key to a copy of value (null: no value) in the first matching section,
 * adding the line, and the section when none matches, at the end. Returns 1;
 * 0 for a null file or key, when memory runs out, or when the section, key or
 * value is one the written file could not give back as it is (see above) -
 * the file is then unchanged. Marks the file changed. */
int         vorn_putinistring(IniFile *file, const char *section, const char *key, const char *value);
/* Writes the file to path, or to the path it was opened with when null
 * (symbolic links followed). The new text goes to a file beside the target
 * that then replaces it whole, with the target's owner, group and mode; where
 * no such file can be made, or the owner cannot be kept, the target is
 * rewritten in place, its room reserved first. A target that cannot be written
 * (read-only, a directory) is left alone. 1 on success (the file is no longer
 * changed); 0 with a message on standard error. */
int         vorn_writeinifile(IniFile *file, const char *path);
/* Starts a walk over the key lines of the first matching section: in
 * no-sections mode the lines before the first header. Null when no section
 * matches. Free it with vorn_free_iniline; do not use it once the file is
 * closed. */
IniLineIterator *vorn_begin_iniline(IniFile *file, const char *section);
/* Hands out the current line's key and value (null places are skipped); the
 * texts belong to the file. 0 at the end of the walk. */
int         vorn_get_iniline(IniLineIterator *it, const char **key, const char **value);
/* Replaces the current line's value with a copy (null: no value), without
 * marking the file changed. 0 at the end of the walk or when memory runs out. */
int         vorn_update_iniline(IniLineIterator *it, const char *value);
/* Moves to the next key line of the section. 0 at the end of the walk. */
int         vorn_next_iniline(IniLineIterator *it);
/* Releases the iterator (not the file). Null is allowed. */
void        vorn_free_iniline(IniLineIterator *it);
/* Removes the first line with key from the first matching section, and the
 * section with its header when no line is left (never the leading section,
 * the lines before the first header). 1 when a line was removed,
 * else 0. An iterator standing on that line must no longer be used. */
int         vorn_remove_iniline(IniFile *file, const char *section, const char *key);
/* Removes the current line; the iterator moves to the line after it, of any
 * kind (a comment or blank line gives a null key). 1 when it stands on a
 * line; 0 at the end of the section, and 0 when the section went with its
 * last line (the iterator may then only be freed). */
int         vorn_remove_current_iniline(IniLineIterator *it);
/* Starts a walk over the sections with headers: the name of the file's
 * second section (the first holds the lines before any header), or null at
 * the end. */
const char *vorn_begin_inisection(IniFile *file);
/* The next section's name, or null at the end. Names belong to the file. */
const char *vorn_next_inisection(IniFile *file);
/* Calls callback for every line, key, comment and blank lines alike, of every
 * matching section in order. Returns the sum of its results (0 for none or
 * for a null callback). */
int         vorn_iterate_iniline(IniFile *file, const char *section, IniLineCallback callback, void *data);

/* ---- configuration, options, start-up ----
 * One process-wide list of key/value pairs, keys compared ignoring case (as
 * for INI files) and found in the same time however many there are, filled
 * from userprofile.txt in ~/.vorn, the data path and the preference path
 * (later files win) and then from the command line. Setting either of
 * "fullscreen" and "windowed" removes the other. */

/* The whole start-up: vorn_initialize_noparse, vorn_register_stdoptions, then
 * vorn_parseargs(argc, argv, extra). Call once, after vorn_setgamename and
 * any vorn_registeroption_as. Returns the arguments that are not options (the
 * tail of argv); may end the process, as vorn_parseargs does. */
char      **vorn_initialize(int argc, char **argv, const char *extra);
/* Start-up without the command line: drops root privileges, installs the
 * crash handler, computes the paths and loads the configuration. */
void        vorn_initialize_noparse(int argc, char **argv);
/* Sets the default value to "" and loads the key lines before the first header
 * of the three userprofile.txt files. Missing files are skipped; rejected ones
 * too, with the INI message on standard error. */
void        vorn_initconfig(void);
/* Sets the value vorn_getconfig_str gives for keys without an entry (a copy;
 * null: none). Ends the validity of the earlier default text. */
void        vorn_configdefault(const char *value);
/* Sets key to a copy of value (null: an entry without a value), replacing an
 * earlier value of that key; the key keeps the letter case it was first set
 * with. Texts handed out for that key (and, for "fullscreen" or "windowed",
 * the other one) are no longer valid. Running out of memory for a new entry
 * aborts. */
void        vorn_insertconfig(const char *key, const char *value);
/* Removes the entry of key, if any; texts handed out for it are no longer valid. */
void        vorn_deleteconfig(const char *key);
/* The value of key: null for an entry without a value; the default ("" after
 * start-up, null before) when key has no entry. The text belongs to the
 * library and is valid until the next vorn_insertconfig or vorn_deleteconfig
 * of that key (the default: until vorn_configdefault). */
const char *vorn_getconfig_str(const char *key);
/* 0 when the value is null, "", "0", "no", "off" or "false" (ignoring case),
 * 1 for any other text. */
int         vorn_getconfig_bool(const char *key);
/* The value read as a decimal integer (strtol); 0 when null or not a number. */
int         vorn_getconfig_int(const char *key);
/* The value read as a number (strtod) with a decimal point, whatever the
 * program's locale; 0.0 when null or not a number. */
double      vorn_getconfig_float(const char *key);
/* 1 when key has an entry, storing its value (null when it has none) in
 * *value; else 0 with null stored. Tells "--name" given without a value
 * from an option not given at all. The text is as for vorn_getconfig_str. */
int         vorn_getconfig_optstr(const char *key, const char **value);
/* Writes every pair, in the order first set, as an INI file without headers to
 * path, or to userprofile.txt in the preference path when null, the way
 * vorn_writeinifile writes. 1 on success; 0 when it cannot be written or a
 * pair is one the file could not give back (the file on disk is then as it
 * was; the configuration is unchanged either way). */
int         vorn_writeconfig(const char *path);
/* Registers --name (a copy) with the short option -letter (0: none) and kind
 * VORN_OPTION_NO_ARGUMENT, _REQUIRED_ARGUMENT or _OPTIONAL_ARGUMENT (other
 * values count as the first). A given option is recorded as the pair of its
 * name and value. A letter belongs to the first option registered with it:
 * a later option asking for it keeps its long name only, with a warning on
 * standard error. The letters h, v, u and t always mean help, version,
 * update, trovek, and "?" and ":" are the parser's own: a game's option asking
 * for one keeps its long name only, with the same warning. description is kept, not copied: it must live as long as
 * the process. Nothing happens after 255 options, and for a name already
 * registered (with a warning). */
void        vorn_registeroption_as(const char *name, char letter, const char *description, int kind);
/* Registers --help, --version, --fullscreen, --windowed, --nosound, and except
 * in a demo --nocdrom, --update and --trovek, unless an option is registered
 * already. So the order matters: a game that registers options of its own
 * calls this first, then vorn_registeroption_as for each of its own, then
 * vorn_initialize. A game that registers its own options first gets no
 * standard ones (vorn_initialize's call then does nothing): no --help,
 * --version, --update or --trovek. */
void        vorn_register_stdoptions(void);
/* Parses argv (long options with one or two dashes) against the registered
 * options and records them in the configuration. --help or an unknown option
 * prints the usage text and --version the description and build, then the
 * process exits with status 0; --update and --trovek hand it over to the
 * maker's tools. A missing required argument is reported on standard error
 * and skipped. argv is reordered; returns the tail of it that holds the
 * arguments that are not options, ending with argv's null. */
char      **vorn_parseargs(int argc, char **argv, const char *extra);
/* What the last vorn_parseargs returned; null before it. */
char      **vorn_getarguments(void);
/* Prints the usage text on standard output: the maker's banner, "Usage:" with
 * the program's name after its last "/", a line per option, then extra (if
 * not null) and a line end. */
void        vorn_printusage(const char *program, const char *extra);

/* ---- crash handling and the maker's tools ----
 *
 * A crash's report (stack-trace.txt in the preference path, and line for
 * line standard error), section by section. The first five are what every
 * report always had, line for line; games and tools may read them as ever.
 *   headline        "BUG! (Segmentation Fault)  Going down hard..." and the
 *                   like for a fault, "BUG!  Exception triggered, cleaning
 *                   up." for an abort; a hang-up's or quit's report is its
 *                   headline alone
 *   game and build  the description and "Built with glibc-2.1 on x86"
 *   Stack dump:     the crashed thread's stack, up to 64 addresses, the
 *                   place of the crash first
 *   Modules:        "<load address> <build-id> <path>" of each module an
 *                   address of the whole report lies in: vorn-symbolize(1)
 *                   turns every stack of the report into lines of code
 *   Fault:          the signal and its code in words, the address a fault
 *                   of the processor concerns (noting a stack that ran
 *                   out), the sender of a signal that was sent, and the
 *                   time in UTC (ISO 8601)
 *   Registers:      the crashed thread's registers, as debuggers name them
 *   Threads:        every thread of the process, the crashed one first:
 *                   its id (gettid), its name (pthread_setname_np, or the
 *                   program's) and its stack; of a deeper stack than 80
 *                   frames the 64 nearest and the 16 outermost, with
 *                   "... <n> frames left out ..." between; or
 *                   "no stack (<why>)": it blocks the signal that asks for
 *                   it, or gave no answer within 500 ms
 *   Abort message:  after an abort only: the text of a failed assert() or
 *                   of the C library's own fatal message, which glibc keeps
 *                   for core files (its private __abort_msg, looked up once
 *                   at start-up); "none: ..." without one, or on a C library
 *                   that keeps none
 *   Support:        the maker's address to send the report to
 * The test game's report of a fault in its main thread, while a render, an
 * audio and a worker thread wait and a loader blocks every signal:
 *
 *
 *   BUG! (Segmentation Fault)  Going down hard...
 *   Tharnax test game 1.4.0
 *   Built with glibc-2.1 on x86
 *   Stack dump:
 *   {
 *       0x560d5ae3406e
 *       0x560d5ae33943
 *       0x7f480462e24a
 *       0x7f480462e305
 *       0x560d5ae33f61
 *   }
 *   Modules:
 *   {
 *       0x560d5ae30000 1d2aff5acf4d440a1cc2386b16790a36a9c0d7b7 /tmp/tharnax-example/tharnax
 *       0x7f4804607000 93ac61ec5a8eb1396f9fbd350e3169a558528a40 /usr/lib/x86_64-linux-gnu/libc.so.6
 *   }
 *   Fault:
 *   {
 *       signal 11 (SIGSEGV), code 1 (SEGV_MAPERR): address not mapped to object
 *       address (nil)
 *       time 2026-12-18T02:58:31Z
 *   }
 *   Registers:
 *   {
 *       rax 0x0000000000000000  rbx 0x00007ffedda25a3d  rcx 0x0000000000440801
 *       rdx 0x0000000000000000  rsi 0x0000000000000000  rdi 0x00007ffedda25020
 *       rbp 0x00007ffedda25238  rsp 0x00007ffedda250a8  r8  0x0000000000000000
 *       r9  0x00000000ffffffff  r10 0x0000000000000000  r11 0x0000000000000246
 *       r12 0x0000000000000002  r13 0x0000560d5ae3e08d  r14 0x0000560d5ae3e07f
 *       r15 0x0000560d5ae3e119  rip 0x0000560d5ae3406e  eflags 0x0000000000010206
 *   }
 *   Threads: 5, stacks taken in 51 ms
 *   Thread 30809 "tharnax" (crashed):
 *   {
 *       0x560d5ae3406e
 *       0x560d5ae33943
 *       0x7f480462e24a
 *       0x7f480462e305
 *       0x560d5ae33f61
 *   }
 *   Thread 30810 "render":
 *   {
 *       0x7f480468cf14
 *       0x7f480468f5d8
 *       0x560d5ae34363
 *       0x7f48046901f5
 *       0x7f48047108ec
 *   }
 *   Thread 30811 "audio":
 *   {
 *       0x7f48046ff2ea
 *       0x560d5ae3458f
 *       0x7f48046901f5
 *       0x7f48047108ec
 *   }
 *   Thread 30812 "worker":
 *   {
 *       0x7f480468d129
 *       0x7f4804693482
 *       0x560d5ae34508
 *       0x7f48046901f5
 *       0x7f48047108ec
 *   }
 *   Thread 30813 "loader": no stack (it blocks signal 64, with which its stack is asked for)
 *   Support: support@vorn.example.com
 *
 * To have the other threads' stacks, the handler asks each of them with a
 * real-time signal it takes for itself when it is installed (the highest
 * one nothing uses, SIGRTMAX unless the game has taken it); a thread
 * interrupted so goes on as after any signal (a sleep returns early).
 *
 * VORN_CRASH_HANDLER=off in the environment when the game starts: no crash
 * handler is installed at all, and the game ends by its signals, as a
 * debugger or a core dump expects. */

/* Installs the crash handler for hang-up, quit, abort, segmentation fault,
 * floating-point error, bus error and illegal instruction, replacing earlier
 * handlers, and gives the calling thread an alternate signal stack (1 MiB),
 * so that a stack overflow there is reported. The handler writes a report to
 * stack-trace.txt in the preference path (keeping the previous crash report
 * as stack-trace.txt.1) and to standard error, with a stack dump and the
 * modules its addresses lie in after an abort or a fault; it runs the
 * cleanup function and ends the process: after a hang-up or quit through
 * exit() with the signal's number as exit status (atexit handlers run,
 * streams are flushed), else by handing it over to vorn_trovek with the
 * report.
 *
 * A crash's report also says what the fault was, the registers, every
 * thread with its stack and, after an abort, why it was called (above).
 * With VORN_CRASH_HANDLER=off in the environment nothing is installed.
 *
 * Threads: the first thread that enters the handler handles the signal to
 * the end. The other threads keep running (each is interrupted once, for
 * its stack); one that faults, aborts or gets
 * a hang-up, quit, terminate or interrupt meanwhile waits in the handler
 * until the process ends, so there is one report and one ending. Faults of every thread are
 * reported; a stack overflow only in the thread that called vorn_initsignals
 * (or vorn_initialize) and in threads that called vorn_initthread: in any
 * other thread the process ends without a report. */
void        vorn_initsignals(void);
/* Sets the function the crash handler calls before the process ends (null:
 * none). It runs once, inside the signal handler, on the thread that took
 * the signal (after a fault on that thread's alternate signal stack, when it
 * has one), while the other threads keep running or wait in the handler.
 * After a hang-up or quit the game's exit handlers run too; after a crash
 * this is the game's only chance to save. It may call only what is safe
 * where the crash left things: async-signal-safe functions (write, close,
 * rename, fsync, ...) and its own code on memory it set aside beforehand;
 * malloc, stdio and locks the crashed code may hold can deadlock. It has 5
 * seconds (together with the exit handlers after a hang-up or quit): then a
 * watchdog, a small process of its own that uses no signal or timer of the
 * game's, says "Cleanup timed out -- aborting" and ends the process as the
 * signal would have, starting vorn_trovek after a crash; a cleanup that
 * blocks every signal as well is killed (SIGKILL) a second later, and the
 * watchdog starts vorn_trovek itself. Hang-up, quit, terminate (SIGTERM)
 * and interrupt (SIGINT) are held back while it runs: the cleanup finishes
 * and the process ends as the first signal says. Outside a cleanup SIGTERM
 * and SIGINT stay as the game set them; a game's own SIGTERM handler that
 * calls raise(SIGHUP) gets the cleanup and exit status 1. A fault or an
 * abort in the cleanup ends the process at once (a crash still starts
 * vorn_trovek), without a second report. vorn_trovek is given the report's
 * path only when a report file was written. */
void        vorn_signalcleanup(void (*cleanup)(void));
/* Gives the calling thread an alternate signal stack of the library's size,
 * so that a stack overflow in it is reported and the cleanup function has
 * room there; call it at the start of each thread the game creates. A stack
 * of that size the thread has already is kept; one set up here is released
 * when the thread ends. 1 on success; 0 with a line on standard error. */
int         vorn_initthread(void);
/* Replaces the process by the support tool vorn_trovek, found through PATH,
 * with the game's identity and paths, and "--stack_trace report" when report
 * is not null or "". When it cannot be started: a message on standard error
 * and exit status 255. */
VORN_NORETURN void vorn_runtrovek(const char *report);   /* does not return */
/* Replaces the process by the update tool vorn_update, found through PATH,
 * with the game's identity and paths, "--" and the program's arguments from
 * argv[0] on, less every "-u" and "--update". When it cannot be started: a
 * message on standard error and exit status 255. */
VORN_NORETURN void vorn_runupdate(int argc, char **argv); /* does not return */
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* VORN_H */
