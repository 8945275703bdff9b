/* vorn_ini.cpp - INI files held in memory.
 *
 * A file is a list of sections, each a list of lines, kept in file order so
 * that a file read and written again keeps its layout; blank and comment
 * lines are kept too, in runs (see vorn_ini_records.h). Keys and section
 * names compare ignoring case. An index beside the lists finds the first
 * matching section and the first line of a key in constant time, whatever
 * the file's size. Texts handed out are borrowed from the records and stay
 * valid until their line changes or goes.
 */
#include "vorn.h"
#include "vorn_file.h"
#include "vorn_index.h"
#include "vorn_ini_internal.h"
#include "vorn_ini_records.h"
#include "vorn_text.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    INI_READ_SIZE = 65536, /* the file is read in pieces of this size */
    /* larger is no settings file but a mistake, and would fill the memory */
    INI_MAX_FILE_SIZE = 1024 * 1024 * 1024,
    INI_MAX_LINK_HOPS = 40,
    INI_EMPTY_LINES_IN_TEXT = 64, /* a few empty lines join a run's text; more are counted */
    INI_LENT_KEY_SLOTS = 64,      /* the largest key table taken from the file's blocks */
};

/* Sizes of the blocks that hold what is read (see IniBlock). Small files get
 * small blocks; each new block doubles, to a limit. Blocks from
 * INI_MAPPED_BLOCK on are mapped with all their pages present: the reading
 * fills them at once, and taking each page at its first touch would cost
 * more than filling it. */
static const size_t INI_FIRST_BLOCK = 4096;
static const size_t INI_MAPPED_BLOCK = 131072;
static const size_t INI_LARGEST_BLOCK = 1048576;

/* ---- records ---------------------------------------------------------- */

static void *allocate(size_t size)
{
    void *memory = malloc(size);
    if (!memory)
        perror("malloc");
    return memory;
}

static inline size_t round_up(size_t size, size_t align)
{
    return (size + align - 1) / align * align;
}

/* A new block for at least size bytes after its header, which becomes the
 * file's current block; none (reported) when memory runs out. */
static IniBlock *add_block(IniFile *file, size_t size)
{
    size_t header = round_up(sizeof(IniBlock), alignof(IniLine));
    size_t block_size = file->blocks ? file->blocks->size * 2 : INI_FIRST_BLOCK;
    if (block_size > INI_LARGEST_BLOCK)
        block_size = INI_LARGEST_BLOCK;
    if (block_size < header + size)
        block_size = header + size;
    IniBlock *block;
    if (block_size < INI_MAPPED_BLOCK) {
        block = (IniBlock *)allocate(block_size);
        if (!block)
            return NULL;
    } else {
        void *pages = mmap(NULL, block_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages == MAP_FAILED) {
            perror("malloc");
            return NULL;
        }
        block = (IniBlock *)pages;
    }
    block->size = block_size;
    block->used = header;
    block->next = file->blocks;
    file->blocks = block;
    return block;
}

/* size bytes aligned to align from the file's blocks; none (reported) when
 * memory runs out. Texts take byte-aligned pieces, so that the text of a
 * run can grow in place while nothing else has been taken after it. */
static inline void *take_from_blocks(IniFile *file, size_t size, size_t align)
{
    IniBlock *block = file->blocks;
    size_t at = block ? round_up(block->used, align) : 0;
    if (!block || at > block->size || block->size - at < size) {
        block = add_block(file, size);
        if (!block)
            return NULL;
        at = block->used;
    }
    block->used = at + size;
    return (char *)block + at;
}

/* Memory for a record with its texts: from the file's blocks while the file
 * is read, else an allocation of its own. None (reported) when memory runs
 * out. */
static void *allocate_record(IniFile *file, int in_block, size_t size)
{
    if (in_block)
        return take_from_blocks(file, size, alignof(IniLine));
    void *record = allocate(size);
    if (record)
        file->has_own_allocations = 1;
    return record;
}

/* A new unlinked key line holding copies of its key and optional value in
 * the same memory. */
static IniLine *make_key_line(IniFile *file, int in_block, const char *key, size_t key_length,
                              const char *value, size_t value_length)
{
    size_t size = sizeof(IniLine) + key_length + 1 + (value ? value_length + 1 : 0);
    IniLine *line = (IniLine *)allocate_record(file, in_block, size);
    if (!line)
        return NULL;
    char *place = (char *)(line + 1);
    memcpy(place, key, key_length);
    place[key_length] = '\0';
    line->key.value = NULL;
    if (value) {
        line->key.value = place + key_length + 1;
        memcpy(line->key.value, value, value_length);
        line->key.value[value_length] = '\0';
    }
    line->next = line->prev = NULL;
    line->section = NULL;
    line->key.next_same = line->key.prev_same = NULL;
    line->hash = 0; /* set when the line is indexed */
    line->key_length = (uint16_t)key_length;
    line->flags = in_block ? INI_IN_BLOCK : 0;
    return line;
}

/* A new unlinked section holding a copy of its optional name. */
static IniSection *make_section(IniFile *file, int in_block, const char *name, size_t length)
{
    size_t size = sizeof(IniSection) + (name ? length + 1 : 0);
    IniSection *section = (IniSection *)allocate_record(file, in_block, size);
    if (!section)
        return NULL;
    section->name = NULL;
    if (name) {
        section->name = (char *)(section + 1);
        memcpy(section->name, name, length);
        section->name[length] = '\0';
    }
    section->name_length = (uint16_t)(name ? length : 0);
    section->lines = section->last_line = NULL;
    section->next = section->prev = NULL;
    section->group = NULL;
    section->next_of_name = section->prev_of_name = NULL;
    section->in_block = (uint8_t)in_block;
    return section;
}

/* A new group without sections, for a name of the given hash. */
static IniGroup *make_group(IniFile *file, int in_block, uint32_t hash)
{
    IniGroup *group =
        (IniGroup *)(in_block ? take_from_blocks(file, sizeof *group, alignof(IniGroup))
                              : allocate(sizeof *group));
    if (!group)
        return NULL;
    group->first = NULL;
    vorn_index_init(&group->keys);
    group->hash = hash;
    group->in_block = (uint8_t)in_block;
    group->keys_indexed = 0;
    return group;
}

/* Stores a copy of a new value (or none) in place of the old one; the line
 * keeps its key. Returns 0, with the old value kept, when memory runs out. */
static int replace_value(IniFile *file, IniLine *line, const char *value)
{
    char *copy = NULL;
    if (value) {
        copy = (char *)allocate(strlen(value) + 1);
        if (!copy)
            return 0;
        memcpy(copy, value, strlen(value) + 1);
    }
    if (line->flags & INI_VALUE_ALONE)
        free(line->key.value);
    line->key.value = copy;
    line->flags |= INI_VALUE_ALONE;
    file->has_own_allocations = 1;
    return 1;
}

/* Records in blocks wait for the file to be closed. */
static void free_line(IniLine *line)
{
    if (line->flags & INI_VALUE_ALONE)
        free(line->key.value);
    if (!(line->flags & INI_IN_BLOCK))
        free(line);
}

static void free_section(IniSection *section)
{
    IniLine *line = section->lines;
    while (line) {
        IniLine *next = line->next;
        free_line(line);
        line = next;
    }
    if (!section->in_block)
        free(section);
}

static void free_group(IniGroup *group)
{
    vorn_index_release(&group->keys);
    if (!group->in_block)
        free(group);
}

static void free_file(IniFile *file)
{
    /* a file as read holds no records outside its blocks: no need to walk it */
    IniSection *section = file->has_own_allocations ? file->sections : NULL;
    while (section) {
        IniSection *next = section->next;
        free_section(section);
        section = next;
    }
    /* groups and key tables in blocks go with the blocks */
    for (uint64_t at = 0; file->groups_to_release && file->groups.slots && at <= file->groups.mask;
         at++)
        if (file->groups.slots[at].record)
            free_group((IniGroup *)file->groups.slots[at].record);
    vorn_index_release(&file->groups);
    vorn_index_release(&file->all.keys);
    IniBlock *block = file->blocks;
    while (block) {
        IniBlock *next = block->next;
        if (block->size < INI_MAPPED_BLOCK)
            free(block);
        else
            munmap(block, block->size);
        block = next;
    }
    free(file);
}

/* ---- the lists ------------------------------------------------------------ */

static void link_line(IniSection *section, IniLine *line)
{
    line->section = section;
    line->prev = section->last_line;
    line->next = NULL;
    if (section->last_line)
        section->last_line->next = line;
    else
        section->lines = line;
    section->last_line = line;
}

static void unlink_line(IniSection *section, IniLine *line)
{
    if (line->prev)
        line->prev->next = line->next;
    else
        section->lines = line->next;
    if (line->next)
        line->next->prev = line->prev;
    else
        section->last_line = line->prev;
}

static void link_section(IniFile *file, IniSection *section)
{
    section->prev = file->last_section;
    section->next = NULL;
    if (file->last_section)
        file->last_section->next = section;
    else
        file->sections = section;
    file->last_section = section;
}

static void unlink_section(IniFile *file, IniSection *section)
{
    if (section->prev)
        section->prev->next = section->next;
    else
        file->sections = section->next;
    if (section->next)
        section->next->prev = section->prev;
    else
        file->last_section = section->prev;
}

static IniLine *first_key_line(IniLine *line)
{
    while (line && (line->flags & INI_RUN))
        line = line->next;
    return line;
}

/* ---- the index ---------------------------------------------------------- */

/* A section name or key as looked up: a text with its length. */
struct Name {
    const char *text; /* none for no section name */
    size_t length;
};

static Name name_of(const char *text)
{
    Name name = {text, text ? strlen(text) : 0};
    return name;
}

static int has_name(const IniSection *section, const Name *name)
{
    return section->name && section->name_length == name->length &&
           vorn_name_equal(section->name, name->text, name->length);
}

static int line_has_key(const void *record, const void *wanted)
{
    const IniLine *line = (const IniLine *)record;
    const Name *key = (const Name *)wanted;
    return line->key_length == key->length &&
           vorn_name_equal(ini_key_of(line), key->text, key->length);
}

static int group_has_name(const void *record, const void *wanted)
{
    return has_name(((const IniGroup *)record)->first, (const Name *)wanted);
}

/* Adds a section at the end of its group. */
static void join_group(IniGroup *group, IniSection *section)
{
    section->group = group;
    section->next_of_name = NULL;
    if (!group->first) {
        group->first = section;
        section->prev_of_name = section;
        return;
    }
    IniSection *last = group->first->prev_of_name;
    last->next_of_name = section;
    section->prev_of_name = last;
    group->first->prev_of_name = section;
}

/* Takes a section out of its group; a group left without sections goes. */
static void leave_group(IniFile *file, IniSection *section)
{
    IniGroup *group = section->group;
    IniSection *before = section->prev_of_name, *after = section->next_of_name;
    if (group->first != section) {
        before->next_of_name = after;
        if (after)
            after->prev_of_name = before;
        else
            group->first->prev_of_name = before;
    } else if (after) {
        after->prev_of_name = before;
        group->first = after;
    } else if (group == &file->all) {
        group->first = NULL;
    } else {
        vorn_index_remove(&file->groups, group, group->hash);
        free_group(group);
    }
    section->group = NULL;
}

/* Groups the named sections by name the first time a section is looked up
 * by name: most files are read for a few keys of one section, or walked,
 * and need no more than the list. 0 when memory runs out, with the file
 * left ungrouped: the lookups then walk the list. In no-sections mode every
 * section joins the one group as it is read. */
static int group_sections(IniFile *file)
{
    if (file->grouped)
        return 1;
    size_t named = 0;
    for (IniSection *section = file->sections; section; section = section->next)
        named += section->name != NULL;
    if (!vorn_index_make_room(&file->groups, named))
        return 0;
    for (IniSection *section = file->sections; section; section = section->next) {
        if (!section->name)
            continue;
        Name name = {section->name, section->name_length};
        uint32_t hash = vorn_name_hash(name.text, name.length);
        VornIndexSlot *slot = vorn_index_slot(&file->groups, hash, group_has_name, &name);
        if (!slot->record) {
            IniGroup *group = make_group(file, 1, hash);
            if (!group) {
                for (IniSection *grouped = file->sections; grouped; grouped = grouped->next)
                    grouped->group = NULL;
                vorn_index_release(&file->groups);
                return 0;
            }
            vorn_index_fill(&file->groups, slot, group, hash);
        }
        join_group((IniGroup *)slot->record, section);
    }
    file->grouped = 1;
    return 1;
}

/* The first section that matches a section name, or none: in no-sections
 * mode the first of all; else the first with that name (an unnamed section
 * matches none, and no name matches nothing). */
static IniSection *first_match(IniFile *file, const Name *name)
{
    if (file->no_sections)
        return file->sections;
    if (!name->text)
        return NULL;
    if (group_sections(file)) {
        IniGroup *group = (IniGroup *)vorn_index_find(
            &file->groups, vorn_name_hash(name->text, name->length), group_has_name, name);
        return group ? group->first : NULL;
    }
    for (IniSection *section = file->sections; section; section = section->next)
        if (has_name(section, name))
            return section;
    return NULL;
}

/* The next section that matches, after one that matched. */
static IniSection *next_match(const IniSection *section, const Name *name)
{
    if (section->group)
        return section->next_of_name;
    for (section = section->next; section; section = section->next)
        if (has_name(section, name))
            return (IniSection *)section;
    return NULL;
}

/* Chains a key line after the lines of its key already chained, which all
 * come before it in the file. Room was made. */
static void index_at_end(IniGroup *group, IniLine *line)
{
    Name key = {ini_key_of(line), line->key_length};
    VornIndexSlot *slot = vorn_index_slot(&group->keys, line->hash, line_has_key, &key);
    IniLine *first = (IniLine *)slot->record;
    line->key.next_same = NULL;
    if (!first) {
        line->key.prev_same = line;
        vorn_index_fill(&group->keys, slot, line, line->hash);
        return;
    }
    IniLine *last = first->key.prev_same;
    last->key.next_same = line;
    line->key.prev_same = last;
    first->key.prev_same = line;
}

/* Room for more keys in an indexed group's table; 0 when memory runs out. */
static int make_key_room(IniFile *file, IniGroup *group, size_t more)
{
    if (!vorn_index_make_room(&group->keys, more))
        return 0;
    if (group->keys.owns_slots)
        file->groups_to_release = 1;
    return 1;
}

/* Indexes the keys of a group the first time one is looked up. A small
 * table, as most sections need, comes from the file's blocks. 0, with the
 * group left as it was, when memory runs out: the lookups then walk the
 * group's lines. */
static int index_keys(IniFile *file, IniGroup *group)
{
    if (group->keys_indexed)
        return 1;
    size_t count = 0;
    for (IniSection *section = group->first; section; section = section->next_of_name)
        for (IniLine *line = section->lines; line; line = line->next)
            count += !(line->flags & INI_RUN);
    size_t slots = vorn_index_slots_for(count);
    if (count > 0 && slots > 0 && slots <= INI_LENT_KEY_SLOTS) {
        VornIndexSlot *lent =
            (VornIndexSlot *)take_from_blocks(file, slots * sizeof *lent, alignof(VornIndexSlot));
        if (!lent)
            return 0;
        memset(lent, 0, slots * sizeof *lent);
        vorn_index_lend(&group->keys, lent, slots);
    } else if (!make_key_room(file, group, count)) {
        return 0;
    }
    for (IniSection *section = group->first; section; section = section->next_of_name)
        for (IniLine *line = section->lines; line; line = line->next)
            if (!(line->flags & INI_RUN)) {
                line->hash = vorn_name_hash(ini_key_of(line), line->key_length);
                index_at_end(group, line);
            }
    group->keys_indexed = 1;
    return 1;
}

/* The first line of a key in the sections that match a name from the first
 * one on, in file order: the line a walk of them, line by line, finds
 * first. */
static IniLine *first_line_of_key(IniFile *file, IniSection *first, const Name *name,
                                  const Name *key, uint32_t hash)
{
    if (first->group && index_keys(file, first->group))
        return (IniLine *)vorn_index_find(&first->group->keys, hash, line_has_key, key);
    for (IniSection *section = first; section; section = next_match(section, name))
        for (IniLine *line = section->lines; line; line = line->next)
            if (!(line->flags & INI_RUN) && line_has_key(line, key))
                return line;
    return NULL;
}

/* Chains a line added to the group's first section, which held none of its
 * key, before every other line of its key (first, or none). Room was made. */
static void index_at_front(IniGroup *group, IniLine *line, IniLine *first)
{
    line->key.next_same = first;
    if (!first) {
        line->key.prev_same = line;
        vorn_index_add(&group->keys, line, line->hash);
        return;
    }
    line->key.prev_same = first->key.prev_same;
    first->key.prev_same = line;
    vorn_index_replace(&group->keys, first, line, line->hash);
}

/* Takes a line out of its key's chain: the next line of the key, if any,
 * answers in its place. */
static void unindex_line(IniGroup *group, IniLine *line)
{
    IniLine *before = line->key.prev_same, *after = line->key.next_same;
    if (before->key.next_same != line) { /* the first of its key */
        if (after) {
            after->key.prev_same = before;
            vorn_index_replace(&group->keys, line, after, line->hash);
        } else {
            vorn_index_remove(&group->keys, line, line->hash);
        }
        return;
    }
    before->key.next_same = after;
    if (!after) { /* it was the last: the first line keeps the new last */
        Name key = {ini_key_of(line), line->key_length};
        after = (IniLine *)vorn_index_find(&group->keys, line->hash, line_has_key, &key);
    }
    after->key.prev_same = before;
}

/* ---- removal ------------------------------------------------------------ */

/* Unlinks and releases a section that holds no lines; the section cursor
 * moves on to the section that followed it. */
static void remove_section(IniFile *file, IniSection *section)
{
    if (file->current_section == section)
        file->current_section = section->next;
    unlink_section(file, section);
    if (section->group)
        leave_group(file, section);
    free_section(section);
}

/* Removes a key line or a whole run; a section left without lines goes with
 * it, except the leading section, which stays first in the list even when
 * empty: the section walk passes over the first section, so losing it would
 * hide the next one. Returns 0 when the section went too. */
static int remove_line(IniFile *file, IniSection *section, IniLine *line)
{
    unlink_line(section, line);
    if (!(line->flags & INI_RUN) && section->group && section->group->keys_indexed)
        unindex_line(section->group, line);
    free_line(line);
    file->changed = 1;
    if (section->lines || section == file->sections)
        return 1;
    remove_section(file, section);
    return 0;
}

/* Takes the first line off a run; 0 when it was the run's last. */
static int drop_first_line_of_run(IniLine *run)
{
    if (run->run.empty_lines > 0) {
        run->run.empty_lines--;
    } else {
        const char *end = (const char *)memchr(run->run.text, '\n', run->run.length);
        size_t length = (size_t)(end - run->run.text) + 1;
        run->run.text += length;
        run->run.length -= length;
    }
    return run->run.empty_lines > 0 || run->run.length > 0;
}

/* An empty in-memory file without sections; none when memory runs out. */
static IniFile *new_file(const char *path, int no_sections)
{
    IniFile *file = (IniFile *)calloc(1, sizeof *file);
    if (!file)
        return NULL;
    file->no_sections = no_sections;
    vorn_index_init(&file->groups);
    vorn_index_init(&file->all.keys);
    vorn_text_copy(file->path, sizeof file->path, path);
    return file;
}

/* Gives file its leading section, the unnamed one that holds the lines before
 * the first header. */
static int add_leading_section(IniFile *file, int in_block)
{
    IniSection *section = make_section(file, in_block, NULL, 0);
    if (!section)
        return 0;
    link_section(file, section);
    if (file->no_sections)
        join_group(&file->all, section);
    return 1;
}

/* ---- parsing ------------------------------------------------------------ */

enum ParseState { LINE_START, SECTION_NAME, KEY, VALUE, AFTER_SECTION, COMMENT };

/* A line is stored once it is complete; until then the started line lives
 * in the parser's state and buffers. Empty lines are counted, and stored
 * together when something else comes. */
struct Parser {
    IniFile *file;
    const char *path;    /* as passed in, for the messages */
    IniSection *section; /* the current section, always the file's last */
    long line_number;
    ParseState state;
    size_t empty_lines; /* read and not stored yet */
    size_t token_length;
    size_t key_length;
    char token[INI_TOKEN_SIZE];
    char key[INI_TOKEN_SIZE]; /* the started line's key, while its value is read */
};

static inline int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static inline void begin_token(Parser *p)
{
    p->token_length = 0;
}

/* Adds the bytes from..to to the token, without carriage returns unless
 * keep_cr; characters past the 1023rd are dropped. */
static void add_to_token(Parser *p, const char *from, const char *to, int keep_cr)
{
    size_t room = INI_TOKEN_SIZE - 1 - p->token_length;
    size_t length = (size_t)(to - from);
    if (room == 0 || length == 0)
        return;
    if (keep_cr || !memchr(from, '\r', length)) {
        size_t taken = length < room ? length : room;
        memcpy(p->token + p->token_length, from, taken);
        p->token_length += taken;
        return;
    }
    for (; from < to && p->token_length < INI_TOKEN_SIZE - 1; from++)
        if (*from != '\r')
            p->token[p->token_length++] = *from;
}

/* For keys and values only: section names and comments keep their blanks. */
static void remove_trailing_blanks(Parser *p)
{
    while (p->token_length > 0 && is_blank(p->token[p->token_length - 1]))
        p->token_length--;
}

/* Room for more bytes right after the text of a run, which is the last
 * thing taken from the blocks; none when something came after it or the
 * block is full. The run's text grows by them. */
static char *extend_run(IniFile *file, IniLine *run, size_t more)
{
    IniBlock *block = file->blocks;
    if (!run->run.text || run->run.text + run->run.length != (char *)block + block->used ||
        block->size - block->used < more)
        return NULL;
    block->used += more;
    run->run.length += more;
    return run->run.text + run->run.length - more;
}

/* The current section's last line when it is a run. */
static IniLine *last_run(const Parser *p)
{
    IniLine *last = p->section->last_line;
    return last && (last->flags & INI_RUN) ? last : NULL;
}

/* A new run at the end of the current section, of the empty lines counted. */
static IniLine *start_run(Parser *p)
{
    IniLine *run = (IniLine *)take_from_blocks(p->file, sizeof(IniLine), alignof(IniLine));
    if (!run)
        return NULL;
    run->run.empty_lines = p->empty_lines;
    run->run.text = NULL;
    run->run.length = 0;
    run->hash = 0;
    run->key_length = 0;
    run->flags = INI_RUN | INI_IN_BLOCK;
    link_line(p->section, run);
    p->empty_lines = 0;
    return run;
}

/* Stores the empty lines counted: in the text of the run before them when
 * they are few and it can grow, else as a run of their own. */
static int store_empty_lines(Parser *p)
{
    if (p->empty_lines == 0)
        return 1;
    IniLine *run = last_run(p);
    char *place = run && p->empty_lines <= INI_EMPTY_LINES_IN_TEXT
                      ? extend_run(p->file, run, p->empty_lines)
                      : NULL;
    if (!place)
        return start_run(p) != NULL;
    memset(place, '\n', p->empty_lines);
    p->empty_lines = 0;
    return 1;
}

/* Appends a key line with copies of its key and value. */
static int store_key_line(Parser *p, const char *key, size_t key_length, const char *value,
                          size_t value_length)
{
    if (!store_empty_lines(p))
        return 0;
    IniLine *line = make_key_line(p->file, 1, key, key_length, value, value_length);
    if (!line)
        return 0;
    link_line(p->section, line);
    return 1;
}

/* The key line whose key was kept at "=" and whose value is in the token.
 * An empty token gives an empty value. */
static int store_started_key_line(Parser *p)
{
    remove_trailing_blanks(p);
    return store_key_line(p, p->key, p->key_length, p->token, p->token_length);
}

/* A comment-only line, from a line started by "#" or ";" or from a comment
 * after a header; it is written as " ;" and the comment. It joins the run
 * before it, with the empty lines counted, or starts a run. */
static int store_comment_line(Parser *p, const char *comment, size_t comment_length)
{
    size_t length = comment_length + 3;
    IniLine *run = last_run(p);
    char *place = run && p->empty_lines <= INI_EMPTY_LINES_IN_TEXT
                      ? extend_run(p->file, run, p->empty_lines + length)
                      : NULL;
    if (place) {
        memset(place, '\n', p->empty_lines);
        place += p->empty_lines;
        p->empty_lines = 0;
    } else {
        run = start_run(p);
        place = run ? (char *)take_from_blocks(p->file, length, 1) : NULL;
        if (!place)
            return 0;
        run->run.text = place;
        run->run.length = length;
    }
    place[0] = ' ';
    place[1] = ';';
    memcpy(place + 2, comment, comment_length);
    place[length - 1] = '\n';
    return 1;
}

/* The end of a key or value from..to without its trailing blanks. */
static const char *without_trailing_blanks(const char *from, const char *to)
{
    while (to > from && is_blank(to[-1]))
        to--;
    return to;
}

/* Most lines lie whole in the piece read, hold no carriage return and no
 * text longer than a token: such a key line or comment line is stored at
 * once, straight from the piece, as the states would store it. Returns
 * where the next line starts; at itself when the line is left to the
 * states; none when memory ran out. at is the line's first character that
 * is not a blank, a "#" or ";" for a comment. */
static const char *store_whole_line(Parser *p, const char *at, const char *end)
{
    const char *line_end = (const char *)memchr(at, '\n', (size_t)(end - at));
    if (!line_end || memchr(at, '\r', (size_t)(line_end - at)))
        return at;
    if (*at == '#' || *at == ';') {
        size_t length = (size_t)(line_end - at - 1);
        if (length > INI_TOKEN_SIZE - 1)
            return at;
        return store_comment_line(p, at + 1, length) ? line_end + 1 : NULL;
    }
    const char *equals = at + 1; /* a "=" that starts the line is part of the key */
    while (equals < line_end && *equals != '=')
        equals++;
    if (equals == line_end || equals - at > INI_TOKEN_SIZE - 1 ||
        line_end - (equals + 1) > INI_TOKEN_SIZE - 1)
        return at; /* no "=" is an error; long texts are cut */
    const char *key_end = without_trailing_blanks(at, equals);
    const char *value = equals + 1, *value_end = without_trailing_blanks(value, line_end);
    if (!store_key_line(p, at, (size_t)(key_end - at), value, (size_t)(value_end - value)))
        return NULL;
    return line_end + 1;
}

static void keep_key(Parser *p)
{
    remove_trailing_blanks(p);
    memcpy(p->key, p->token, p->token_length);
    p->key_length = p->token_length;
}

/* Appends a new section named by the token; it becomes current. */
static int start_section(Parser *p)
{
    IniSection *section = make_section(p->file, 1, p->token, p->token_length);
    if (!section)
        return 0;
    link_section(p->file, section);
    if (p->file->no_sections)
        join_group(&p->file->all, section);
    p->section = section;
    return 1;
}

/* Past a run of line ends: eight at a time while they last. */
static const char *after_line_ends(const char *at, const char *end)
{
    const uint64_t eight_line_ends = UINT64_C(0x0a0a0a0a0a0a0a0a);
    uint64_t word;
    while (end - at >= 8 && (memcpy(&word, at, 8), word == eight_line_ends))
        at += 8;
    while (at < end && *at == '\n')
        at++;
    return at;
}

/* Each state takes what it can of the bytes from at to end, and returns
 * where it stopped: at end, or where another state takes over. None when
 * the file is rejected (the message is printed) or memory ran out. Carriage
 * returns are dropped in every state except SECTION_NAME, which keeps them
 * in the name. */

static const char *at_line_start(Parser *p, const char *at, const char *end)
{
    for (; at < end; at++) {
        switch (*at) {
        case '\n': {
            const char *next = after_line_ends(at, end);
            p->empty_lines += (size_t)(next - at);
            p->line_number += next - at;
            at = next - 1;
            break;
        }
        case ' ':
        case '\t':
        case '\r': break;
        case '#':
        case ';': {
            const char *next = store_whole_line(p, at, end);
            if (next != at) {
                if (next)
                    p->line_number++;
                return next;
            }
            begin_token(p);
            p->state = COMMENT;
            return at + 1;
        }
        case '[':
            /* the empty lines before it belong to the section that ends here */
            if (!store_empty_lines(p))
                return NULL;
            begin_token(p);
            p->state = SECTION_NAME;
            return at + 1;
        default: {
            if (!p->section->name && !p->file->no_sections) {
                fprintf(stderr, "Parse error at beginning of %s INI file (line %ld)!\n", p->path,
                        p->line_number);
                return NULL;
            }
            const char *next = store_whole_line(p, at, end);
            if (next != at) {
                if (next)
                    p->line_number++;
                return next;
            }
            begin_token(p);
            add_to_token(p, at, at + 1, 0); /* even a "=": the key starts with it */
            p->state = KEY;
            return at + 1;
        }
        }
    }
    return at;
}

/* Line ends inside a section name are part of it and not counted. */
static const char *in_section_name(Parser *p, const char *at, const char *end)
{
    const char *close = (const char *)memchr(at, ']', (size_t)(end - at));
    add_to_token(p, at, close ? close : end, 1);
    if (!close)
        return end;
    if (!start_section(p))
        return NULL;
    p->state = AFTER_SECTION;
    return close + 1;
}

static const char *in_key(Parser *p, const char *at, const char *end)
{
    const char *stop = at;
    while (stop < end && *stop != '=' && *stop != '\n')
        stop++;
    add_to_token(p, at, stop, 0);
    if (stop == end)
        return end;
    if (*stop == '\n') {
        fprintf(stderr, "Parse error in %s on line %ld: end of line before rvalue\n", p->path,
                p->line_number);
        return NULL;
    }
    keep_key(p);
    begin_token(p);
    p->state = VALUE;
    return stop + 1;
}

/* Blanks after "=", "#", ";" and further "=" are ordinary value characters. */
static const char *in_value(Parser *p, const char *at, const char *end)
{
    const char *line_end = (const char *)memchr(at, '\n', (size_t)(end - at));
    add_to_token(p, at, line_end ? line_end : end, 0);
    if (!line_end)
        return end;
    if (!store_started_key_line(p))
        return NULL;
    p->line_number++;
    p->state = LINE_START;
    return line_end + 1;
}

/* Text after "]" is not parsed, except for a comment. */
static const char *after_section(Parser *p, const char *at, const char *end)
{
    for (; at < end; at++) {
        if (*at == '\n') {
            p->line_number++;
            p->state = LINE_START;
            return at + 1;
        }
        if (*at == '#' || *at == ';') {
            begin_token(p);
            p->state = COMMENT;
            return at + 1;
        }
    }
    return at;
}

/* The comment character itself is not part of the comment; blanks stay. */
static const char *in_comment(Parser *p, const char *at, const char *end)
{
    const char *line_end = (const char *)memchr(at, '\n', (size_t)(end - at));
    add_to_token(p, at, line_end ? line_end : end, 0);
    if (!line_end)
        return end;
    if (!store_comment_line(p, p->token, p->token_length))
        return NULL;
    p->line_number++;
    p->state = LINE_START;
    return line_end + 1;
}

/* Parses the bytes from at to end, one state after the other. */
static int parse_piece(Parser *p, const char *at, const char *end)
{
    while (at && at < end) {
        switch (p->state) {
        case LINE_START: at = at_line_start(p, at, end); break;
        case SECTION_NAME: at = in_section_name(p, at, end); break;
        case KEY: at = in_key(p, at, end); break;
        case VALUE: at = in_value(p, at, end); break;
        case AFTER_SECTION: at = after_section(p, at, end); break;
        case COMMENT: at = in_comment(p, at, end); break;
        }
    }
    return at != NULL;
}

/* Completes what the end of the file interrupted. A key without "=" leaves
 * its line empty. A cut-off header makes no section: it would hold nothing,
 * and an unnamed section would end the section walk before any section
 * added later. */
static int parse_end(Parser *p)
{
    switch (p->state) {
    case SECTION_NAME:
        fprintf(stderr, "Parse error in %s: end of file reached while in section name.\n", p->path);
        break;
    case KEY: p->empty_lines++; break;
    case VALUE:
        if (!store_started_key_line(p))
            return 0;
        break;
    case COMMENT:
        if (!store_comment_line(p, p->token, p->token_length))
            return 0;
        break;
    case LINE_START:
    case AFTER_SECTION: break;
    }
    return store_empty_lines(p);
}

/* Reads the whole input into file, whose leading section is in place.
 * Returns 0 when the file is rejected, cannot be read or memory ran out. */
static int parse_input(IniFile *file, int fd, const char *path)
{
    Parser p;
    p.file = file;
    p.path = path;
    p.section = file->sections;
    p.line_number = 1;
    p.state = LINE_START;
    p.empty_lines = 0;
    p.token_length = 0;
    p.key_length = 0;

    char *piece = (char *)allocate(INI_READ_SIZE);
    if (!piece)
        return 0;
    int parsed = 0;
    for (;;) {
        ssize_t count = read(fd, piece, INI_READ_SIZE);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            parsed = count == 0 && parse_end(&p);
            break;
        }
        /* a NUL byte would end a key or value early, so that it could not be
         * written back: the file is rejected at it */
        const char *nul = (const char *)memchr(piece, '\0', (size_t)count);
        if (!parse_piece(&p, piece, nul ? nul : piece + count))
            break;
        if (nul) {
            fprintf(stderr, "Parse error in %s on line %ld: NUL byte in the file\n", path,
                    p.line_number);
            break;
        }
    }
    free(piece);
    return parsed;
}

/* ---- what the written form carries back ----------------------------------- */

enum TextRole { SECTION_NAME_TEXT, KEY_TEXT, VALUE_TEXT };

/* 1 when a section name, key or value, written as vorn_writeinifile writes
 * it, reads back as the same text. The reader keeps 1023 characters of a
 * token; section names keep every character up to "]"; keys and values end
 * at a line end, lose carriage returns and trailing blanks; a key also ends
 * at "=" (a first "=" is its own), and a line that starts with a blank, "#",
 * ";" or "[" is not a key line. */
static int reads_back(TextRole role, const char *text)
{
    size_t length = strlen(text);
    if (length > INI_TOKEN_SIZE - 1)
        return 0;
    if (role == SECTION_NAME_TEXT)
        return strchr(text, ']') == NULL;
    if (strpbrk(text, "\r\n") || (length > 0 && is_blank(text[length - 1])))
        return 0;
    if (role == VALUE_TEXT)
        return 1;
    return length > 0 && !strchr(" \t#;[", text[0]) && !strchr(text + 1, '=');
}

/* Why a key line cannot be stored as given, or none when it can. In normal
 * mode a key line must stand under a header: before the first one it is a
 * parse error, and in a later unnamed section it would join the section
 * before it. */
static const char *unstorable_part(const IniFile *file, const char *section_name, const char *key,
                                   const char *value)
{
    if (!reads_back(KEY_TEXT, key))
        return "the file cannot hold this key";
    if (value && !reads_back(VALUE_TEXT, value))
        return "the file cannot hold its value";
    if (file->no_sections || !section_name)
        return NULL; /* no name to carry back */
    if (!reads_back(SECTION_NAME_TEXT, section_name))
        return "the file cannot hold its section name";
    return NULL;
}

/* One line on standard error naming a refused key, its control characters
 * shown as escapes so that the message stays one line. */
static void report_refused(const char *key, const char *reason)
{
    enum { SHOWN_CHARACTERS = 80 };
    char shown[SHOWN_CHARACTERS * 4 + 1]; /* an escape takes up to 4 bytes */
    size_t used = 0;
    const unsigned char *c = (const unsigned char *)key;
    for (int count = 0; *c && count < SHOWN_CHARACTERS; c++, count++) {
        if (*c == '\n' || *c == '\r' || *c == '\t' || *c == '"' || *c == '\\') {
            shown[used++] = '\\';
            shown[used++] = *c == '\n' ? 'n' : *c == '\r' ? 'r' : *c == '\t' ? 't' : (char)*c;
        } else if (*c < 0x20 || *c == 0x7f) {
            snprintf(shown + used, sizeof shown - used, "\\x%02x", *c);
            used += 4;
        } else {
            shown[used++] = (char)*c;
        }
    }
    shown[used] = '\0';
    fprintf(stderr, "INI: key \"%s%s\" not stored: %s\n", shown, *c ? "..." : "", reason);
}

/* ---- writing ------------------------------------------------------------ */

/* A run: its empty lines, then its text, which is in the written form. */
static int write_run(const IniLine *run, FILE *output)
{
    char line_ends[4096];
    if (run->run.empty_lines > 0)
        memset(line_ends, '\n', sizeof line_ends);
    for (size_t left = run->run.empty_lines; left > 0;) {
        size_t count = left < sizeof line_ends ? left : sizeof line_ends;
        if (fwrite(line_ends, 1, count, output) != count)
            return 0;
        left -= count;
    }
    return run->run.length == 0 ||
           fwrite(run->run.text, 1, run->run.length, output) == run->run.length;
}

/* The written form: "[name]" headers for named sections; key lines as the
 * key, "=", the value and one space; comments as " ;" and the comment. */
static int write_sections(const IniFile *file, FILE *output)
{
    for (const IniSection *section = file->sections; section; section = section->next) {
        if (section->name && fprintf(output, "[%s]\n", section->name) < 0)
            return 0;
        for (const IniLine *line = section->lines; line; line = line->next) {
            if (line->flags & INI_RUN) {
                if (!write_run(line, output))
                    return 0;
                continue;
            }
            if (fwrite(ini_key_of(line), 1, line->key_length, output) != line->key_length ||
                fputc('=', output) == EOF)
                return 0;
            if (line->key.value && fputs(line->key.value, output) == EOF)
                return 0;
            if (fputs(" \n", output) == EOF)
                return 0;
        }
    }
    return 1;
}

/* Follows symbolic links from path to the file they finally name, so that
 * replacing that file keeps the links. A missing file ends the walk. */
static int follow_links(const char *path, char *out, size_t size)
{
    if (strlen(path) >= size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    vorn_text_copy(out, size, path);
    for (int hops = 0; hops < INI_MAX_LINK_HOPS; hops++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return 1;
        char link[INI_PATH_SIZE];
        ssize_t length = readlink(out, link, sizeof link);
        if (length < 0)
            return 0;
        if ((size_t)length >= sizeof link) {
            errno = ENAMETOOLONG;
            return 0;
        }
        link[length] = '\0';
        if (link[0] == '/') {
            out[0] = '\0';
        } else {
            /* a relative link is relative to the directory holding it */
            char *slash = strrchr(out, '/');
            if (slash)
                slash[1] = '\0';
            else
                out[0] = '\0';
        }
        if (strlen(out) + strlen(link) >= size) {
            errno = ENAMETOOLONG;
            return 0;
        }
        vorn_text_append(out, size, link);
    }
    errno = ELOOP;
    return 0;
}

/* A template for mkstemp beside target, in the same directory, so that the
 * finished file can be renamed over the target. */
static int temp_template_beside(const char *target, char *out, size_t size)
{
    static const char suffix[] = ".vorn-ini-XXXXXX";
    const char *slash = strrchr(target, '/');
    size_t directory_length = slash ? (size_t)(slash - target) + 1 : 0;
    if (directory_length + sizeof suffix > size) {
        errno = ENAMETOOLONG;
        return 0;
    }
    memcpy(out, target, directory_length);
    memcpy(out + directory_length, suffix, sizeof suffix);
    return 1;
}

/* Gives the new file fd the owner, group and permission bits of the file it
 * replaces (old), or those a newly created file would get (no old). Returns 0
 * when it cannot: only a privileged writer may give a file to another owner,
 * or to a group it is not a member of. */
static int take_target_mode(int fd, const struct stat *old)
{
    if (!old) {
        mode_t mask = umask(0); /* read the mask: one thread, restored at once */
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0;
    }
    struct stat now;
    if (fstat(fd, &now) != 0)
        return 0;
    if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
        return 0;
    /* after the owner: giving a file away clears its set-ID bits */
    return fchmod(fd, old->st_mode & 07777) == 0;
}

enum Replacement { REPLACED, NOT_REPLACED, CANNOT_REPLACE };

/* Writes the whole text to a new file beside target and renames it over the
 * target once every byte of it is safely written, so that a failure at any
 * step leaves the target as it was (old: the target's status, none for a new
 * target). CANNOT_REPLACE, with errno set and nothing printed or left behind,
 * when the directory takes no new file or the new file cannot have the old
 * one's owner, group and mode; NOT_REPLACED, reported, when writing failed. */
static Replacement write_replacement(const IniFile *file, const char *target,
                                     const struct stat *old)
{
    char temp_path[INI_PATH_SIZE];
    int fd = -1;
    if (temp_template_beside(target, temp_path, sizeof temp_path))
        fd = mkostemp(temp_path, O_CLOEXEC);
    if (fd < 0)
        return CANNOT_REPLACE;
    FILE *output = NULL;
    if (!take_target_mode(fd, old) || !(output = fdopen(fd, "wb"))) {
        int error = errno;
        close(fd);
        unlink(temp_path);
        errno = error;
        return CANNOT_REPLACE;
    }

    const char *failed_step = NULL;
    int error = 0;
    if (!write_sections(file, output) || fflush(output) != 0)
        failed_step = "INI fwrite";
    else if (fsync(fd) != 0)
        failed_step = "INI fsync";
    if (failed_step)
        error = errno;
    if (fclose(output) != 0 && !failed_step) {
        failed_step = "INI fclose";
        error = errno;
    }
    if (!failed_step && rename(temp_path, target) != 0) {
        failed_step = "INI rename";
        error = errno;
    }
    if (failed_step) {
        unlink(temp_path);
        errno = error;
        perror(failed_step);
        return NOT_REPLACED;
    }
    return REPLACED;
}

/* Room for length bytes from the start of fd, so that writing them cannot run
 * out of space. 0 only when the room is known to be missing: where the file
 * system cannot reserve, the write itself finds out. */
static int reserve_room(int fd, size_t length)
{
    int error = length > 0 ? posix_fallocate(fd, 0, (off_t)length) : 0;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
        errno = error;
        return 0;
    }
    return 1;
}

static int write_fully(int fd, const char *text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return 0;
        }
        text += n;
        length -= (size_t)n;
    }
    return 1;
}

/* Writes the text over the target's own bytes through fd, open for writing
 * at its start: for a target that may be written but not replaced (its
 * directory takes no new file, its owner or group cannot be given to a new
 * file, or it is a pipe or a device). The text is made in memory and room for
 * it reserved first, so that a full disk leaves the old text whole. A write
 * error after that can leave the start of the new text over the old one; a
 * failed cut, the new text followed by the end of the old one. */
static int write_in_place(const IniFile *file, int fd, const struct stat *old)
{
    char *text = NULL;
    size_t length = 0;
    FILE *memory = open_memstream(&text, &length);
    if (!memory) {
        perror("INI fwrite");
        return 0;
    }
    int made = write_sections(file, memory) && fflush(memory) == 0;
    int error = errno;
    fclose(memory); /* flushed: nothing is left to fail */
    if (!made) {
        free(text);
        errno = error;
        perror("INI fwrite");
        return 0;
    }

    int regular = S_ISREG(old->st_mode);
    const char *failed_step = NULL;
    if (fcntl(fd, F_SETFL, 0) != 0 || (regular && !reserve_room(fd, length)) ||
        !write_fully(fd, text, length) || (regular && ftruncate(fd, (off_t)length) != 0))
        failed_step = "INI fwrite";
    else if (regular && fsync(fd) != 0)
        failed_step = "INI fsync";
    error = errno;
    free(text);
    if (failed_step) {
        errno = error;
        perror(failed_step);
        return 0;
    }
    return 1;
}

/* ---- public interface --------------------------------------------------- */

IniFile *vorn_createinifile(const char *path)
{
    return vorn_createinifile_internal(path, 0);
}

IniFile *vorn_createinifile_internal(const char *path, int no_sections)
{
    if (!path)
        return NULL;
    IniFile *file = vorn_ini_new_in_memory(path, no_sections);
    if (!file)
        return NULL;
    /* never through a link at the name, nor into a pipe or a device */
    int fd = vorn_file_create(path, 0666, VORN_FILE_TRUNCATE);
    if (fd < 0) {
        free_file(file);
        return NULL;
    }
    close(fd);
    return file;
}

IniFile *vorn_ini_new_in_memory(const char *path, int no_sections)
{
    IniFile *file = new_file(path, no_sections);
    if (file && !add_leading_section(file, 0)) {
        free(file);
        return NULL;
    }
    return file;
}

IniFile *vorn_openinifile(const char *path)
{
    return vorn_openinifile_internal(path, 0);
}

IniFile *vorn_openinifile_internal(const char *path, int no_sections)
{
    if (!path)
        return NULL;
    IniFile *file = new_file(path, no_sections);
    if (!file)
        return NULL;
    /* only a regular file: a pipe or a device is never waited on */
    int fd = vorn_file_open_read(path, INI_MAX_FILE_SIZE, 0);
    if (fd < 0) {
        int error = errno;
        free(file);
        if (error == EISDIR || error == EINVAL || error == EFBIG) {
            fprintf(stderr, "INI: cannot read %s: %s\n", path, vorn_file_error_text(error));
            return NULL;
        }
        if (access(path, F_OK) == 0)
            return NULL; /* there, but not for us to read */
        if (no_sections)
            return NULL;
        return vorn_createinifile(path);
    }
    int parsed = add_leading_section(file, 1) && parse_input(file, fd, path);
    close(fd);
    if (!parsed) {
        free_file(file);
        return NULL;
    }
    return file;
}

int vorn_closeinifile(IniFile *file)
{
    if (!file)
        return 0;
    free_file(file);
    return 1;
}

int vorn_inihaschanged(IniFile *file)
{
    return file ? file->changed : 0;
}

const char *vorn_getinistring(IniFile *file, const char *section_name, const char *key)
{
    if (!file || !key)
        return NULL;
    Name name = name_of(section_name), key_name = name_of(key);
    IniSection *section = first_match(file, &name);
    IniLine *line = section ? first_line_of_key(file, section, &name, &key_name,
                                                vorn_name_hash(key, key_name.length))
                            : NULL;
    return line ? line->key.value : NULL;
}

int vorn_putinistring(IniFile *file, const char *section_name, const char *key, const char *value)
{
    if (!file || !key)
        return 0;
    const char *refusal = unstorable_part(file, section_name, key, value);
    if (refusal) {
        report_refused(key, refusal);
        return 0;
    }
    /* only the first matching section is considered */
    Name name = name_of(section_name), key_name = name_of(key);
    uint32_t key_hash = vorn_name_hash(key, key_name.length);
    IniSection *section = first_match(file, &name);
    IniLine *first = section ? first_line_of_key(file, section, &name, &key_name, key_hash) : NULL;
    if (first && first->section == section) {
        if (!replace_value(file, first, value))
            return 0;
        file->changed = 1;
        return 1;
    }

    /* a new line at the end of that section, and a new section (with a
     * group of its own) when none matches: everything is allocated before
     * anything is linked, so a failure leaves no trace */
    IniLine *line = make_key_line(file, 0, key, key_name.length, value, value ? strlen(value) : 0);
    if (!line)
        return 0;
    line->hash = key_hash;
    IniGroup *group = section ? section->group : NULL;
    if (!section) {
        /* a null name in normal mode: an unnamed section of its own each
         * time, written as lines without a header; it joins no group */
        section = make_section(file, 0, name.text, name.length);
        int grouped = file->grouped && name.text;
        if (section && grouped)
            group = make_group(file, 0, vorn_name_hash(name.text, name.length));
        int made = section && (!grouped || (group && vorn_index_make_room(&file->groups, 1) &&
                                            make_key_room(file, group, 1)));
        if (!made) {
            if (group) /* the others report themselves */
                perror("malloc");
            if (group)
                free_group(group);
            if (section)
                free_section(section);
            free_line(line);
            return 0;
        }
        if (group) {
            group->keys_indexed = 1; /* it has no keys yet */
            file->groups_to_release = 1;
            vorn_index_add(&file->groups, group, group->hash);
            join_group(group, section);
        }
        link_section(file, section);
    } else if (group && group->keys_indexed && !make_key_room(file, group, 1)) {
        perror("malloc");
        free_line(line);
        return 0;
    }
    link_line(section, line);
    if (group && group->keys_indexed)
        index_at_front(group, line, first);
    file->changed = 1;
    return 1;
}

int vorn_writeinifile(IniFile *file, const char *path)
{
    if (!file)
        return 0;
    const char *target = path ? path : file->path;
    char real_target[INI_PATH_SIZE];
    if (target[0] == '\0') {
        errno = ENOENT;
        perror("INI fopen(wb)");
        return 0;
    }
    if (!follow_links(target, real_target, sizeof real_target)) {
        perror("INI fopen(wb)");
        return 0;
    }
    /* Opened as a plain write would open it, without cutting it: a target
     * that the writer may not write is left alone. A pipe without a reader
     * fails rather than waits. */
    struct stat old;
    int fd = open(real_target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        perror("INI fopen(wb)");
        return 0;
    }
    if (fd >= 0 && fstat(fd, &old) != 0) {
        perror("INI fopen(wb)");
        close(fd);
        return 0;
    }

    Replacement replaced = CANNOT_REPLACE;
    if (fd < 0 || S_ISREG(old.st_mode)) /* a pipe or a device is written, never replaced */
        replaced = write_replacement(file, real_target, fd >= 0 ? &old : NULL);
    int saved = replaced == REPLACED;
    if (replaced == CANNOT_REPLACE && fd < 0) {
        perror("INI fopen(wb)"); /* a new file, and its directory takes none */
    } else if (replaced == CANNOT_REPLACE) {
        saved = write_in_place(file, fd, &old);
        if (close(fd) != 0 && saved) {
            perror("INI fclose");
            saved = 0;
        }
        fd = -1;
    }
    if (fd >= 0)
        close(fd); /* only opened to see that a plain write could write it */
    if (saved)
        file->changed = 0;
    return saved;
}

IniLineIterator *vorn_begin_iniline(IniFile *file, const char *section_name)
{
    if (!file)
        return NULL;
    Name name = name_of(section_name);
    IniSection *section = first_match(file, &name);
    if (!section)
        return NULL;
    IniLineIterator *it = (IniLineIterator *)malloc(sizeof *it);
    if (!it) {
        perror("malloc");
        return NULL;
    }
    it->file = file;
    it->section = section;
    it->line = first_key_line(section->lines);
    return it;
}

int vorn_get_iniline(IniLineIterator *it, const char **key, const char **value)
{
    if (!it || !it->line)
        return 0;
    int is_key_line = !(it->line->flags & INI_RUN);
    if (key)
        *key = is_key_line ? ini_key_of(it->line) : NULL;
    if (value)
        *value = is_key_line ? it->line->key.value : NULL;
    return 1;
}

int vorn_update_iniline(IniLineIterator *it, const char *value)
{
    if (!it || !it->line)
        return 0;
    /* the line stands where it was read or stored: only the value is new;
     * after a removal the walk may stand on a comment or empty line, which
     * is written without one */
    int is_key_line = !(it->line->flags & INI_RUN);
    const char *refusal = !value                           ? NULL
                          : !is_key_line                   ? "a line without a key holds no value"
                          : !reads_back(VALUE_TEXT, value) ? "the file cannot hold its value"
                                                           : NULL;
    if (refusal) {
        report_refused(is_key_line ? ini_key_of(it->line) : "", refusal);
        return 0;
    }
    return is_key_line ? replace_value(it->file, it->line, value) : 1;
}

int vorn_next_iniline(IniLineIterator *it)
{
    if (!it || !it->line)
        return 0;
    it->line = first_key_line(it->line->next);
    return it->line != NULL;
}

void vorn_free_iniline(IniLineIterator *it)
{
    free(it);
}

int vorn_remove_iniline(IniFile *file, const char *section_name, const char *key)
{
    if (!file || !key)
        return 0;
    /* only the first matching section is searched */
    Name name = name_of(section_name), key_name = name_of(key);
    IniSection *section = first_match(file, &name);
    IniLine *first = section ? first_line_of_key(file, section, &name, &key_name,
                                                 vorn_name_hash(key, key_name.length))
                             : NULL;
    if (!first || first->section != section)
        return 0;
    remove_line(file, section, first);
    return 1;
}

int vorn_remove_current_iniline(IniLineIterator *it)
{
    if (!it || !it->line)
        return 0;
    IniLine *line = it->line;
    if ((line->flags & INI_RUN) && drop_first_line_of_run(line)) {
        /* the run's next line follows, whatever its kind */
        it->file->changed = 1;
        return 1;
    }
    IniLine *following = line->next; /* whatever its kind */
    if (!remove_line(it->file, it->section, line)) {
        it->section = NULL; /* released with its last line: the iterator can only be freed */
        it->line = NULL;
        return 0;
    }
    it->line = following;
    return it->line != NULL;
}

const char *vorn_begin_inisection(IniFile *file)
{
    if (!file)
        return NULL;
    /* the leading section holds no header of its own and is passed over */
    file->current_section = file->sections ? file->sections->next : NULL;
    return file->current_section ? file->current_section->name : NULL;
}

const char *vorn_next_inisection(IniFile *file)
{
    if (!file || !file->current_section)
        return NULL;
    file->current_section = file->current_section->next;
    return file->current_section ? file->current_section->name : NULL;
}

/* Calls back once for each line of a run; the sum wraps rather than overflows. */
static unsigned call_for_run(IniFile *file, const char *section_name, const IniLine *run,
                             IniLineCallback callback, void *data)
{
    unsigned sum = 0;
    for (size_t i = 0; i < run->run.empty_lines; i++)
        sum += (unsigned)callback(file, section_name, NULL, NULL, data);
    if (run->run.length == 0)
        return sum;
    for (const char *at = run->run.text, *end = at + run->run.length; at < end;) {
        at = (const char *)memchr(at, '\n', (size_t)(end - at)) + 1;
        sum += (unsigned)callback(file, section_name, NULL, NULL, data);
    }
    return sum;
}

int vorn_iterate_iniline(IniFile *file, const char *section_name, IniLineCallback callback,
                         void *data)
{
    if (!file || !callback)
        return 0;
    Name name = name_of(section_name);
    unsigned sum = 0;
    for (IniSection *section = first_match(file, &name); section;
         section = next_match(section, &name))
        for (IniLine *line = section->lines; line; line = line->next)
            sum += line->flags & INI_RUN ? call_for_run(file, section_name, line, callback, data)
                                         : (unsigned)callback(file, section_name, ini_key_of(line),
                                                              line->key.value, data);
    return (int)sum;
}
