/* The records of an INI file in memory (not installed): for vorn_ini.cpp,
 * and for checks that walk the lists themselves.
 *
 * A file is a list of sections, each a list of lines, in file order. Beside
 * the lists, an index finds in constant time the first section of a name
 * and the first line of a key; the lists alone decide the written order.
 *
 * The sections of one name (every section, in no-sections mode) make a
 * group; in normal mode the named sections are grouped when a section is
 * first looked up by name. Once a key is first looked up in a group, the
 * group indexes the first line of each key found in its sections; until
 * then, and where memory for an index runs out, lookups walk the lists.
 * The lines of one key are chained in file order, so that when the first
 * goes the next one answers. A lookup thus gets the line that a walk of the
 * matching sections in order, line by line, would find first.
 *
 * Blank and comment-only lines are kept in runs, one record for many lines:
 * a count of empty lines, then text holding each further line as it is
 * written ("\n" for an empty line, " ;" and the comment and "\n" for a
 * comment). A walk that stands on a run stands on its first line; removing
 * that line takes it off the run's front.
 */
#ifndef VORN_INI_RECORDS_H
#define VORN_INI_RECORDS_H

#include "vorn.h"
#include "vorn_index.h"

#include <stddef.h>
#include <stdint.h>

enum {
    INI_PATH_SIZE = 4096,  /* a path keeps at most 4095 characters */
    INI_TOKEN_SIZE = 1024, /* a section name, key, value or comment: at most 1023 */
};

enum IniLineFlags {
    INI_RUN = 1,         /* a run of blank and comment lines, else a key line */
    INI_IN_BLOCK = 2,    /* read from the file: the memory is the file's (see IniBlock) */
    INI_VALUE_ALONE = 4, /* the value was stored later, in an allocation of its own */
};

struct IniSection;

struct IniLine {
    IniLine *next; /* in the section, in file order */
    IniLine *prev;
    IniSection *section;
    union {
        struct {
            IniLine *next_same; /* the next line of this key in the group, in file order */
            IniLine *prev_same; /* the line before; for the first line, the last one */
            char *value;        /* none when a caller stored none */
        } key;
        struct {
            size_t empty_lines; /* so many empty lines come first */
            char *text;         /* then these lines, as written */
            size_t length;
        } run;
    };
    uint32_t hash;       /* of the key */
    uint16_t key_length; /* the key, at most 1023 characters, follows the record */
    uint8_t flags;
};

struct IniGroup {
    IniSection *first; /* the group's first section; the last is first->prev_of_name */
    VornIndex keys;    /* the first line of each key in the group's sections */
    uint32_t hash;     /* of the name */
    uint8_t in_block;
    uint8_t keys_indexed; /* keys holds every key line of the group's sections */
};

struct IniSection {
    IniSection *next; /* in the file */
    IniSection *prev;
    IniLine *lines;
    IniLine *last_line;
    IniGroup *group;          /* none for an unnamed section in normal mode */
    IniSection *next_of_name; /* the group's next section */
    IniSection *prev_of_name; /* the one before; for the group's first, its last */
    char *name;               /* none for the leading section */
    uint16_t name_length;     /* at most 1023 */
    uint8_t in_block;
};

/* What is read from a file is stored in large blocks that the file owns: a
 * malloc and a free for every line would cost more than all the rest of the
 * reading. Records in blocks are released with the blocks when the file is
 * closed; a record made later is an allocation of its own, and so is a value
 * stored over an earlier one. */
struct IniBlock {
    IniBlock *next;
    size_t used;
    size_t size;
};

struct IniFile {
    char path[INI_PATH_SIZE];
    int changed;
    int no_sections;
    IniSection *sections;
    IniSection *last_section;
    IniSection *current_section; /* cursor of vorn_begin_inisection/vorn_next_inisection */
    VornIndex groups;            /* normal mode, once grouped: the group of each name */
    IniGroup all;                /* no-sections mode: every section matches */
    IniBlock *blocks;
    int has_own_allocations; /* something lives outside the blocks: closing walks the records */
    int grouped;             /* normal mode: the named sections are in groups */
    int groups_to_release;   /* a group or a key table lives outside the blocks */
};

struct IniLineIterator {
    IniFile *file;
    IniSection *section;
    IniLine *line; /* none at the end */
};

/* A key line's key. */
static inline const char *ini_key_of(const IniLine *line)
{
    return (const char *)(line + 1);
}

#endif
