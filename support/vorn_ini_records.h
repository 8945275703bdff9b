/* The records of an INI file in memory (not installed): for the store's
 * sources, and for checks that walk the lists themselves. Declared last,
 * what the store's files give each other: vorn_ini_records.cpp makes,
 * links, finds and releases the records; vorn_ini_parse.cpp reads a file
 * into them; vorn_ini_write.cpp checks what can be stored and saves.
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

/* A section name or key as looked up: a text with its length. */
struct IniName {
    const char *text; /* none for no section name */
    size_t length;
};

/* ---- vorn_ini_records.cpp --------------------------------------------- */

/* Memory from malloc; none, reported as "malloc", when it runs out. */
void *ini_allocate(size_t size);

/* A new block for at least size bytes after its header, which becomes the
 * file's current block; none (reported) when memory runs out. */
IniBlock *ini_add_block(IniFile *file, size_t size);

/* size bytes aligned to align from the file's blocks; none (reported) when
 * memory runs out. Texts take byte-aligned pieces, so that the text of a
 * run can grow in place while nothing else has been taken after it. */
static inline void *ini_take_from_blocks(IniFile *file, size_t size, size_t align)
{
    IniBlock *block = file->blocks;
    size_t at = block ? (block->used + align - 1) / align * align : 0;
    if (!block || at > block->size || block->size - at < size) {
        block = ini_add_block(file, size);
        if (!block)
            return NULL;
        at = block->used;
    }
    block->used = at + size;
    return (char *)block + at;
}

/* New unlinked records holding copies of their texts: in the file's blocks
 * (in_block, while the file is read) or in allocations of their own. None
 * (reported) when memory runs out. */
IniLine *ini_make_key_line(IniFile *file, int in_block, const char *key, size_t key_length,
                           const char *value, size_t value_length);
IniSection *ini_make_section(IniFile *file, int in_block, const char *name, size_t length);
IniGroup *ini_make_group(IniFile *file, int in_block, uint32_t hash);

/* Stores a copy of a new value (or none) in place of the old one; 0, with
 * the old value kept, when memory runs out. */
int ini_replace_value(IniFile *file, IniLine *line, const char *value);

/* Release records and their texts; what lies in blocks waits for the file. */
void ini_free_line(IniLine *line);
void ini_free_section(IniSection *section);
void ini_free_group(IniGroup *group);
void ini_free_file(IniFile *file);

/* Append a line to its section, a section to the file, a section to a group. */
void ini_link_line(IniSection *section, IniLine *line);
void ini_link_section(IniFile *file, IniSection *section);
void ini_join_group(IniGroup *group, IniSection *section);

/* The first key line from line on, or none. */
IniLine *ini_first_key_line(IniLine *line);

IniName ini_name_of(const char *text);

/* The first section that matches a section name, or none; the next one
 * after a section that matched. */
IniSection *ini_first_match(IniFile *file, const IniName *name);
IniSection *ini_next_match(const IniSection *section, const IniName *name);

/* The first line of a key in the sections that match name from first on:
 * the line a walk of them in file order finds first. */
IniLine *ini_first_line_of_key(IniFile *file, IniSection *first, const IniName *name,
                               const IniName *key, uint32_t hash);

/* Room for more keys in an indexed group's table; 0 when memory runs out. */
int ini_make_key_room(IniFile *file, IniGroup *group, size_t more);

/* Chains a line added to the group's first section before every other line
 * of its key (first, or none). Room was made. */
void ini_index_at_front(IniGroup *group, IniLine *line, IniLine *first);

/* Removes a key line or a whole run; 0 when its section went with it. */
int ini_remove_line(IniFile *file, IniSection *section, IniLine *line);

/* Takes the first line off a run; 0 when it was the run's last. */
int ini_drop_first_line_of_run(IniLine *run);

/* An empty file without sections; none when memory runs out. Then its
 * leading section, the unnamed one before the first header; 0 when memory
 * runs out. */
IniFile *ini_new_file(const char *path, int no_sections);
int ini_add_leading_section(IniFile *file, int in_block);

/* ---- vorn_ini_parse.cpp ------------------------------------------------- */

/* Reads the whole input fd into file, whose leading section is in place.
 * 0 when the file is rejected (the message names path), cannot be read or
 * memory ran out. */
int ini_parse_file(IniFile *file, int fd, const char *path);

/* ---- vorn_ini_write.cpp ------------------------------------------------- */

enum TextRole { SECTION_NAME_TEXT, KEY_TEXT, VALUE_TEXT };

/* 1 when a section name, key or value, written, reads back as the same text. */
int ini_reads_back(TextRole role, const char *text);

/* Why a key line cannot be stored as given, or none when it can. */
const char *ini_unstorable_part(const IniFile *file, const char *section_name, const char *key,
                                const char *value);

/* One line on standard error naming a refused key and the reason. */
void ini_report_refused(const char *key, const char *reason);

/* Writes the file to target so that a failure leaves target as it was;
 * 0, reported through perror, when it cannot. */
int ini_save(const IniFile *file, const char *target);

#endif
