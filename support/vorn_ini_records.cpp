/* vorn_ini_records.cpp - the records of an INI file in memory.
 *
 * Here the store's records are made, linked, found and released: the block
 * memory that holds what is read from a file, the section and line lists,
 * the groups of sections by name and the chains of lines by key that the
 * index keeps beside the lists, and the removal of lines and sections. The
 * parser (vorn_ini_parse.cpp) and the public functions (vorn_ini.cpp) build
 * on these; what the records look like is in vorn_ini_records.h.
 */
#include "vorn_ini_records.h"
#include "vorn_index.h"
#include "vorn_text.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

/* Under AddressSanitizer a waiting block is out of bounds, as memory
 * returned to the system would be: a record of a closed file used later is
 * caught. */
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

enum {
    INI_LENT_KEY_SLOTS = 64, /* the largest key table taken from the file's blocks */
};

/* Sizes of the blocks that hold what is read (see IniBlock). Small files get
 * small blocks from malloc; each new block doubles, to a limit. Blocks from
 * INI_MAPPED_BLOCK on are mapped, and reused: a closed file's mapped blocks
 * wait for the next file that is read (below), so that reading file after
 * file touches the same pages again. A fresh page costs a fault the first
 * time it is touched, which on some machines (a virtual machine whose host
 * gives the guest memory only as it is used) costs more than reading the
 * page's worth of file; a new mapping is made with its pages present, which
 * costs less than faulting them in one by one. */
static const size_t INI_FIRST_BLOCK = 4096;
static const size_t INI_MAPPED_BLOCK = 131072;
static const size_t INI_LARGEST_BLOCK = 1048576;

/* At most this much of closed files' mapped blocks waits for reuse, with
 * its pages as they are; more is unmapped. Only files above a few hundred
 * KiB use mapped blocks, so a program that reads small files keeps nothing
 * here. The pages are not marked free for the kernel (MADV_FREE) while they
 * wait: where the host tracks which pages the guest writes, writing a page
 * so marked costs as much as a fresh one. */
static const size_t INI_SPARE_LIMIT = (size_t)64 << 20;

/* The waiting blocks are the process's, shared by every thread that reads
 * files, so they are taken and given back under a lock; it is held only to
 * unlink or link one block, a few times per megabyte read. */
static pthread_mutex_t spare_lock = PTHREAD_MUTEX_INITIALIZER;
static IniBlock *spare_blocks; /* the blocks of closed files, waiting */
static size_t spare_bytes;

/* ---- block memory ----------------------------------------------------- */

void *ini_allocate(size_t size)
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

/* A waiting block of at least size bytes, taken off the list; none when
 * none waits. */
static IniBlock *take_spare_block(size_t size)
{
    IniBlock *found = NULL;
    pthread_mutex_lock(&spare_lock);
    for (IniBlock **link = &spare_blocks; *link; link = &(*link)->next) {
        IniBlock *block = *link;
        if (block->size >= size) {
            *link = block->next;
            spare_bytes -= block->size;
            found = block;
            break;
        }
    }
    pthread_mutex_unlock(&spare_lock);
    if (found)
        ASAN_UNPOISON_MEMORY_REGION(found + 1, found->size - sizeof *found);
    return found;
}

/* Releases a block of a closed file: a mapped one waits for reuse while
 * there is room for it. */
static void release_block(IniBlock *block)
{
    if (block->size < INI_MAPPED_BLOCK) {
        free(block);
        return;
    }
    pthread_mutex_lock(&spare_lock);
    int kept = spare_bytes + block->size <= INI_SPARE_LIMIT;
    if (kept) {
        ASAN_POISON_MEMORY_REGION(block + 1, block->size - sizeof *block);
        block->next = spare_blocks;
        spare_blocks = block;
        spare_bytes += block->size;
    }
    pthread_mutex_unlock(&spare_lock);
    if (!kept)
        munmap(block, block->size);
}

IniBlock *ini_add_block(IniFile *file, size_t size)
{
    size_t header = round_up(sizeof(IniBlock), alignof(IniLine));
    size_t block_size = file->blocks ? file->blocks->size * 2 : INI_FIRST_BLOCK;
    if (block_size > INI_LARGEST_BLOCK)
        block_size = INI_LARGEST_BLOCK;
    if (block_size < header + size)
        block_size = header + size;
    IniBlock *block = NULL;
    if (block_size < INI_MAPPED_BLOCK) {
        block = (IniBlock *)ini_allocate(block_size);
        if (!block)
            return NULL;
        block->size = block_size;
    } else if ((block = take_spare_block(block_size)) == NULL) {
        void *pages = mmap(NULL, block_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages == MAP_FAILED) {
            perror("malloc"); /* memory for records is reported as such, however taken */
            return NULL;
        }
        block = (IniBlock *)pages;
        block->size = block_size;
    }
    block->used = header;
    block->next = file->blocks;
    file->blocks = block;
    return block;
}

/* Memory for a record with its texts: from the file's blocks while the file
 * is read, else an allocation of its own. None (reported) when memory runs
 * out. */
static void *allocate_record(IniFile *file, int in_block, size_t size)
{
    if (in_block)
        return ini_take_from_blocks(file, size, alignof(IniLine));
    void *record = ini_allocate(size);
    if (record)
        file->has_own_allocations = 1;
    return record;
}

/* A new unlinked key line holding copies of its key and optional value in
 * the same memory. */
IniLine *ini_make_key_line(IniFile *file, int in_block, const char *key, size_t key_length,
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
IniSection *ini_make_section(IniFile *file, int in_block, const char *name, size_t length)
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
IniGroup *ini_make_group(IniFile *file, int in_block, uint32_t hash)
{
    IniGroup *group =
        (IniGroup *)(in_block ? ini_take_from_blocks(file, sizeof *group, alignof(IniGroup))
                              : ini_allocate(sizeof *group));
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
int ini_replace_value(IniFile *file, IniLine *line, const char *value)
{
    char *copy = NULL;
    if (value) {
        copy = (char *)ini_allocate(strlen(value) + 1);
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
void ini_free_line(IniLine *line)
{
    if (line->flags & INI_VALUE_ALONE)
        free(line->key.value);
    if (!(line->flags & INI_IN_BLOCK))
        free(line);
}

void ini_free_section(IniSection *section)
{
    IniLine *line = section->lines;
    while (line) {
        IniLine *next = line->next;
        ini_free_line(line);
        line = next;
    }
    if (!section->in_block)
        free(section);
}

void ini_free_group(IniGroup *group)
{
    vorn_index_release(&group->keys);
    if (!group->in_block)
        free(group);
}

void ini_free_file(IniFile *file)
{
    /* a file as read holds no records outside its blocks: no need to walk it */
    IniSection *section = file->has_own_allocations ? file->sections : NULL;
    while (section) {
        IniSection *next = section->next;
        ini_free_section(section);
        section = next;
    }
    /* groups and key tables in blocks go with the blocks */
    for (uint64_t at = 0; file->groups_to_release && file->groups.slots && at <= file->groups.mask;
         at++)
        if (file->groups.slots[at].record)
            ini_free_group((IniGroup *)file->groups.slots[at].record);
    vorn_index_release(&file->groups);
    vorn_index_release(&file->all.keys);
    IniBlock *block = file->blocks;
    while (block) {
        IniBlock *next = block->next;
        release_block(block);
        block = next;
    }
    free(file);
}

/* ---- the lists ------------------------------------------------------------ */

void ini_link_line(IniSection *section, IniLine *line)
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

void ini_link_section(IniFile *file, IniSection *section)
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

IniLine *ini_first_key_line(IniLine *line)
{
    while (line && (line->flags & INI_RUN))
        line = line->next;
    return line;
}

/* ---- the index ---------------------------------------------------------- */

IniName ini_name_of(const char *text)
{
    IniName name = {text, text ? strlen(text) : 0};
    return name;
}

static int has_name(const IniSection *section, const IniName *name)
{
    return section->name && section->name_length == name->length &&
           vorn_name_equal(section->name, name->text, name->length);
}

static int line_has_key(const void *record, const void *wanted)
{
    const IniLine *line = (const IniLine *)record;
    const IniName *key = (const IniName *)wanted;
    return line->key_length == key->length &&
           vorn_name_equal(ini_key_of(line), key->text, key->length);
}

static int group_has_name(const void *record, const void *wanted)
{
    return has_name(((const IniGroup *)record)->first, (const IniName *)wanted);
}

/* Adds a section at the end of its group. */
void ini_join_group(IniGroup *group, IniSection *section)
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
        ini_free_group(group);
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
        IniName name = {section->name, section->name_length};
        uint32_t hash = vorn_name_hash(name.text, name.length);
        VornIndexSlot *slot = vorn_index_slot(&file->groups, hash, group_has_name, &name);
        if (!slot->record) {
            IniGroup *group = ini_make_group(file, 1, hash);
            if (!group) {
                for (IniSection *grouped = file->sections; grouped; grouped = grouped->next)
                    grouped->group = NULL;
                vorn_index_release(&file->groups);
                return 0;
            }
            vorn_index_fill(&file->groups, slot, group, hash);
        }
        ini_join_group((IniGroup *)slot->record, section);
    }
    file->grouped = 1;
    return 1;
}

/* The first section that matches a section name, or none: in no-sections
 * mode the first of all; else the first with that name (an unnamed section
 * matches none, and no name matches nothing). */
IniSection *ini_first_match(IniFile *file, const IniName *name)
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
IniSection *ini_next_match(const IniSection *section, const IniName *name)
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
    IniName key = {ini_key_of(line), line->key_length};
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
int ini_make_key_room(IniFile *file, IniGroup *group, size_t more)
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
        VornIndexSlot *lent = (VornIndexSlot *)ini_take_from_blocks(file, slots * sizeof *lent,
                                                                    alignof(VornIndexSlot));
        if (!lent)
            return 0;
        memset(lent, 0, slots * sizeof *lent);
        vorn_index_lend(&group->keys, lent, slots);
    } else if (!ini_make_key_room(file, group, count)) {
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
IniLine *ini_first_line_of_key(IniFile *file, IniSection *first, const IniName *name,
                               const IniName *key, uint32_t hash)
{
    if (first->group && index_keys(file, first->group))
        return (IniLine *)vorn_index_find(&first->group->keys, hash, line_has_key, key);
    for (IniSection *section = first; section; section = ini_next_match(section, name))
        for (IniLine *line = section->lines; line; line = line->next)
            if (!(line->flags & INI_RUN) && line_has_key(line, key))
                return line;
    return NULL;
}

/* Chains a line added to the group's first section, which held none of its
 * key, before every other line of its key (first, or none). Room was made. */
void ini_index_at_front(IniGroup *group, IniLine *line, IniLine *first)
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
        IniName key = {ini_key_of(line), line->key_length};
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
    ini_free_section(section);
}

/* Removes a key line or a whole run; a section left without lines goes with
 * it, except the leading section, which stays first in the list even when
 * empty: the section walk passes over the first section, so losing it would
 * hide the next one. Returns 0 when the section went too. */
int ini_remove_line(IniFile *file, IniSection *section, IniLine *line)
{
    unlink_line(section, line);
    if (!(line->flags & INI_RUN) && section->group && section->group->keys_indexed)
        unindex_line(section->group, line);
    ini_free_line(line);
    file->changed = 1;
    if (section->lines || section == file->sections)
        return 1;
    remove_section(file, section);
    return 0;
}

/* Takes the first line off a run; 0 when it was the run's last. */
int ini_drop_first_line_of_run(IniLine *run)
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
IniFile *ini_new_file(const char *path, int no_sections)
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
int ini_add_leading_section(IniFile *file, int in_block)
{
    IniSection *section = ini_make_section(file, in_block, NULL, 0);
    if (!section)
        return 0;
    ini_link_section(file, section);
    if (file->no_sections)
        ini_join_group(&file->all, section);
    return 1;
}
