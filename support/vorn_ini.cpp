/* vorn_ini.cpp - INI files held in memory.
 *
 * A file is a list of sections, each a list of lines; blank and comment lines
 * are records of their own, so that a file read and written again keeps its
 * layout. Keys and section names compare ignoring case. Texts handed out are
 * borrowed from the records and stay valid until their line changes or goes.
 */
#include "vorn.h"
#include "vorn_ini_internal.h"
#include "vorn_text.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    INI_PATH_SIZE = 4096,   /* a path keeps at most 4095 characters */
    INI_TOKEN_SIZE = 1024,  /* a section name, key, value or comment: at most 1023 */
    INI_READ_BLOCK = 16384, /* read through a stack buffer of this size */
    INI_MAX_LINK_HOPS = 40,
};

/* sizes of the blocks that hold what is read (see IniBlock) */
static const size_t INI_FIRST_BLOCK = 4096;
static const size_t INI_LARGEST_BLOCK = 65536;

struct IniLine {
    char *key;     /* none for comment-only and empty lines */
    char *value;   /* none when a caller stored none */
    char *comment; /* without its ";" or "#" */
    IniLine *next;
    IniLine *prev;
    int in_block;              /* read from the file: see IniBlock */
    int value_allocated_alone; /* stored after the line was made */
};

struct IniSection {
    char *name; /* none for the leading section and cut-off headers */
    IniLine *lines;
    IniSection *next;
    IniSection *prev;
    int in_block; /* read from the file: see IniBlock */
};

/* What is read from a file is stored in large blocks that the file owns: a
 * malloc and a free for every line would cost more than all the rest of the
 * reading. Records in blocks are released with the blocks when the file is
 * closed; a record made later holds its texts in one allocation of its own,
 * and a value stored over an earlier one has an allocation of its own. */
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
    IniSection *current_section; /* cursor of vorn_begin_inisection/vorn_next_inisection */
    IniBlock *blocks;
    int has_own_allocations; /* something lives outside the blocks: closing walks the records */
};

struct IniLineIterator {
    IniFile *file;
    IniSection *section;
    IniLine *line; /* none at the end */
};

/* ---- records ---------------------------------------------------------- */

static void *allocate(size_t size)
{
    void *memory = malloc(size);
    if (!memory)
        perror("malloc");
    return memory;
}

/* size bytes, aligned for a record, from the file's blocks; none (reported)
 * when memory runs out. */
static void *take_from_blocks(IniFile *file, size_t size)
{
    const size_t align = alignof(IniLine);
    size = (size + align - 1) / align * align;
    IniBlock *block = file->blocks;
    if (!block || block->size - block->used < size) {
        /* small files get small blocks: each new block doubles, to a limit */
        size_t header = (sizeof(IniBlock) + align - 1) / align * align;
        size_t block_size = block ? block->size * 2 : INI_FIRST_BLOCK;
        if (block_size > INI_LARGEST_BLOCK)
            block_size = INI_LARGEST_BLOCK;
        if (block_size < header + size)
            block_size = header + size;
        block = (IniBlock *)allocate(block_size);
        if (!block)
            return NULL;
        block->used = header;
        block->size = block_size;
        block->next = file->blocks;
        file->blocks = block;
    }
    void *place = (char *)block + block->used;
    block->used += size;
    return place;
}

/* Memory for a record with its texts: from the file's blocks while the file
 * is read, else an allocation of its own. None (reported) when memory runs
 * out. */
static void *allocate_record(IniFile *file, int in_block, size_t size)
{
    if (in_block)
        return take_from_blocks(file, size);
    void *record = allocate(size);
    if (record)
        file->has_own_allocations = 1;
    return record;
}

/* Places a copy of an optional text of length bytes at place and returns
 * the place after it; none stays none. */
static char *place_text(char *place, const char *text, size_t length, char **field)
{
    if (!text) {
        *field = NULL;
        return place;
    }
    memcpy(place, text, length);
    place[length] = '\0';
    *field = place;
    return place + length + 1;
}

/* A new unlinked line holding copies of its texts (each optional, given with
 * its length) in the same memory. */
static IniLine *make_line(IniFile *file, int in_block, const char *key, size_t key_length,
                          const char *value, size_t value_length, const char *comment,
                          size_t comment_length)
{
    size_t size = sizeof(IniLine);
    size += key ? key_length + 1 : 0;
    size += value ? value_length + 1 : 0;
    size += comment ? comment_length + 1 : 0;
    IniLine *line = (IniLine *)allocate_record(file, in_block, size);
    if (!line)
        return NULL;
    char *place = (char *)(line + 1);
    place = place_text(place, key, key_length, &line->key);
    place = place_text(place, value, value_length, &line->value);
    place_text(place, comment, comment_length, &line->comment);
    line->next = line->prev = NULL;
    line->in_block = in_block;
    line->value_allocated_alone = 0;
    return line;
}

/* A new unlinked section holding a copy of its optional name. */
static IniSection *make_section(IniFile *file, int in_block, const char *name, size_t length)
{
    size_t size = sizeof(IniSection) + (name ? length + 1 : 0);
    IniSection *section = (IniSection *)allocate_record(file, in_block, size);
    if (!section)
        return NULL;
    place_text((char *)(section + 1), name, length, &section->name);
    section->lines = NULL;
    section->next = section->prev = NULL;
    section->in_block = in_block;
    return section;
}

/* Stores a copy of a new value (or none) in place of the old one; the line
 * keeps its key and comment. Returns 0, with the old value kept, when memory
 * runs out. */
static int replace_value(IniFile *file, IniLine *line, const char *value)
{
    char *copy = NULL;
    if (value) {
        copy = (char *)allocate(strlen(value) + 1);
        if (!copy)
            return 0;
        memcpy(copy, value, strlen(value) + 1);
    }
    if (line->value_allocated_alone)
        free(line->value);
    line->value = copy;
    line->value_allocated_alone = 1;
    file->has_own_allocations = 1;
    return 1;
}

/* Records in blocks wait for the file to be closed. */
static void free_line(IniLine *line)
{
    if (line->value_allocated_alone)
        free(line->value);
    if (!line->in_block)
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

static void free_file(IniFile *file)
{
    /* a file as read holds nothing outside its blocks: no need to walk it */
    IniSection *section = file->has_own_allocations ? file->sections : NULL;
    while (section) {
        IniSection *next = section->next;
        free_section(section);
        section = next;
    }
    IniBlock *block = file->blocks;
    while (block) {
        IniBlock *next = block->next;
        free(block);
        block = next;
    }
    free(file);
}

static IniLine *last_line(const IniSection *section)
{
    IniLine *line = section->lines;
    while (line && line->next)
        line = line->next;
    return line;
}

static IniSection *last_section(const IniFile *file)
{
    IniSection *section = file->sections;
    while (section && section->next)
        section = section->next;
    return section;
}

/* Links line after last, which is the section's last line (none when the
 * section is empty). The parser knows the last line, so it never walks. */
static void link_line(IniSection *section, IniLine *last, IniLine *line)
{
    line->prev = last;
    line->next = NULL;
    if (last)
        last->next = line;
    else
        section->lines = line;
}

static void link_section(IniFile *file, IniSection *last, IniSection *section)
{
    section->prev = last;
    section->next = NULL;
    if (last)
        last->next = section;
    else
        file->sections = section;
}

static void unlink_line(IniSection *section, IniLine *line)
{
    if (line->prev)
        line->prev->next = line->next;
    else
        section->lines = line->next;
    if (line->next)
        line->next->prev = line->prev;
}

/* Unlinks and releases a section; the section cursor moves on to the section
 * that followed it. */
static void remove_section(IniFile *file, IniSection *section)
{
    if (file->current_section == section)
        file->current_section = section->next;
    if (section->prev)
        section->prev->next = section->next;
    else
        file->sections = section->next;
    if (section->next)
        section->next->prev = section->prev;
    free_section(section);
}

/* Removes a line; a section left without lines goes with it, except the
 * leading section, which stays first in the list even when empty: the section
 * walk passes over the first section, so losing it would hide the next one.
 * Returns 0 when the section went too. */
static int remove_line(IniFile *file, IniSection *section, IniLine *line)
{
    unlink_line(section, line);
    free_line(line);
    file->changed = 1;
    if (section->lines || section == file->sections)
        return 1;
    remove_section(file, section);
    return 0;
}

/* An empty in-memory file without sections; none when memory runs out. */
static IniFile *new_file(const char *path, int no_sections)
{
    IniFile *file = (IniFile *)calloc(1, sizeof *file);
    if (!file)
        return NULL;
    file->no_sections = no_sections;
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
    link_section(file, NULL, section);
    return 1;
}

/* ---- matching ---------------------------------------------------------- */

/* In no-sections mode every section matches; otherwise only a named section
 * whose name equals the given one ignoring case. */
static int section_matches(const IniFile *file, const IniSection *section, const char *name)
{
    if (file->no_sections)
        return 1;
    return section->name && name && strcasecmp(section->name, name) == 0;
}

static IniSection *next_matching_section(const IniFile *file, IniSection *from, const char *name)
{
    while (from && !section_matches(file, from, name))
        from = from->next;
    return from;
}

static IniSection *first_matching_section(const IniFile *file, const char *name)
{
    return next_matching_section(file, file->sections, name);
}

static IniLine *first_matching_line(const IniSection *section, const char *key)
{
    for (IniLine *line = section->lines; line; line = line->next)
        if (line->key && strcasecmp(line->key, key) == 0)
            return line;
    return NULL;
}

static IniLine *first_key_line(IniLine *line)
{
    while (line && !line->key)
        line = line->next;
    return line;
}

/* ---- parsing ------------------------------------------------------------ */

enum ParseState { LINE_START, SECTION_NAME, KEY, VALUE, AFTER_SECTION, COMMENT };

/* A line is stored once it is complete, with its texts in one allocation;
 * until then the started line lives in the parser's state and buffers. */
struct Parser {
    IniFile *file;
    const char *path;    /* as passed in, for the messages */
    IniSection *section; /* the current section, always the file's last */
    IniLine *last_line;  /* the current section's last stored line */
    int line_number;
    ParseState state;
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

/* Characters past the 1023rd of a token are dropped. */
static inline void add_to_token(Parser *p, char c)
{
    if (p->token_length < INI_TOKEN_SIZE - 1)
        p->token[p->token_length++] = c;
}

/* For keys and values only: section names and comments keep their blanks. */
static void remove_trailing_blanks(Parser *p)
{
    while (p->token_length > 0 && is_blank(p->token[p->token_length - 1]))
        p->token_length--;
}

/* Appends a complete line to the current section. */
static int store_line(Parser *p, const char *key, size_t key_length, const char *value,
                      size_t value_length, const char *comment, size_t comment_length)
{
    IniLine *line =
        make_line(p->file, 1, key, key_length, value, value_length, comment, comment_length);
    if (!line)
        return 0;
    link_line(p->section, p->last_line, line);
    p->last_line = line;
    return 1;
}

static int store_empty_line(Parser *p)
{
    return store_line(p, NULL, 0, NULL, 0, NULL, 0);
}

/* The key line started at the line's first character, with the key kept at
 * "=" and the value in the token. An empty token gives an empty value. */
static int store_key_line(Parser *p)
{
    remove_trailing_blanks(p);
    return store_line(p, p->key, p->key_length, p->token, p->token_length, NULL, 0);
}

/* The comment of a line started by "#" or ";", or one after a header, which
 * has no line yet: either way a comment-only line. */
static int store_comment_line(Parser *p)
{
    return store_line(p, NULL, 0, NULL, 0, p->token, p->token_length);
}

static void keep_key(Parser *p)
{
    remove_trailing_blanks(p);
    memcpy(p->key, p->token, p->token_length);
    p->key_length = p->token_length;
}

/* The token becomes the current section's name. */
static int name_section(Parser *p)
{
    char *name = (char *)take_from_blocks(p->file, p->token_length + 1);
    if (!name)
        return 0;
    place_text(name, p->token, p->token_length, &p->section->name);
    return 1;
}

/* Appends a new unnamed section; it becomes current, without lines. */
static int start_section(Parser *p)
{
    IniSection *section = make_section(p->file, 1, NULL, 0);
    if (!section)
        return 0;
    link_section(p->file, p->section, section);
    p->section = section;
    p->last_line = NULL;
    return 1;
}

/* One byte of the file. Returns 0 when the file is rejected (the message is
 * printed) or memory ran out. Carriage returns are dropped in every state
 * except SECTION_NAME, which keeps them in the name. */
static inline int parse_byte(Parser *p, char c)
{
    switch (p->state) {
    case LINE_START:
        switch (c) {
        case '\n':
            if (!store_empty_line(p))
                return 0;
            p->line_number++;
            break;
        case ' ':
        case '\t':
        case '\r': break;
        case '#':
        case ';':
            begin_token(p);
            p->state = COMMENT;
            break;
        case '[':
            if (!start_section(p))
                return 0;
            begin_token(p);
            p->state = SECTION_NAME;
            break;
        default:
            if (!p->section->name && !p->file->no_sections) {
                fprintf(stderr, "Parse error at beginning of %s INI file (line %d)!\n", p->path,
                        p->line_number);
                return 0;
            }
            begin_token(p);
            add_to_token(p, c);
            p->state = KEY;
            break;
        }
        break;
    case SECTION_NAME:
        switch (c) {
        case ']':
            if (!name_section(p))
                return 0;
            p->state = AFTER_SECTION;
            break;
        default: add_to_token(p, c); break; /* line ends too: they are not counted */
        }
        break;
    case KEY:
        switch (c) {
        case '=':
            keep_key(p);
            begin_token(p);
            p->state = VALUE;
            break;
        case '\n':
            fprintf(stderr, "Parse error in %s on line %d: end of line before rvalue\n", p->path,
                    p->line_number);
            return 0;
        case '\r': break;
        default: add_to_token(p, c); break;
        }
        break;
    case VALUE:
        switch (c) {
        case '\n':
            if (!store_key_line(p))
                return 0;
            p->line_number++;
            p->state = LINE_START;
            break;
        case '\r': break;
        default: add_to_token(p, c); break; /* blanks after "=", "#", ";" and "=" too */
        }
        break;
    case AFTER_SECTION:
        switch (c) {
        case '#':
        case ';':
            begin_token(p);
            p->state = COMMENT;
            break;
        case '\n':
            p->line_number++;
            p->state = LINE_START;
            break;
        default: break; /* text after "]" is not parsed */
        }
        break;
    case COMMENT:
        switch (c) {
        case '\n':
            if (!store_comment_line(p))
                return 0;
            p->line_number++;
            p->state = LINE_START;
            break;
        case '\r': break;
        default: add_to_token(p, c); break;
        }
        break;
    }
    return 1;
}

/* Completes what the end of the file interrupted. A key without "=" leaves
 * its line empty. A cut-off header's section, unnamed and empty, is dropped:
 * it holds nothing, and an unnamed section would end the section walk before
 * any section added later. */
static int parse_end(Parser *p)
{
    switch (p->state) {
    case SECTION_NAME:
        fprintf(stderr, "Parse error in %s: end of file reached while in section name.\n", p->path);
        p->section->prev->next = NULL; /* it is in a block: released with the file */
        return 1;
    case KEY: return store_empty_line(p);
    case VALUE: return store_key_line(p);
    case COMMENT: return store_comment_line(p);
    case LINE_START:
    case AFTER_SECTION: return 1;
    }
    return 1;
}

/* Reads the whole input into file, whose leading section is in place.
 * Returns 0 when the file is rejected, cannot be read or memory ran out. */
static int parse_input(IniFile *file, FILE *input, const char *path)
{
    Parser p;
    p.file = file;
    p.path = path;
    p.section = file->sections;
    p.last_line = NULL;
    p.line_number = 1;
    p.state = LINE_START;
    p.token_length = 0;
    p.key_length = 0;

    char block[INI_READ_BLOCK];
    size_t count;
    while ((count = fread(block, 1, sizeof block, input)) > 0) {
        /* a NUL byte would end a key or value early, so that it could not be
         * written back: the file is rejected at it */
        const char *nul = (const char *)memchr(block, '\0', count);
        size_t usable = nul ? (size_t)(nul - block) : count;
        for (size_t i = 0; i < usable; i++)
            if (!parse_byte(&p, block[i]))
                return 0;
        if (nul) {
            fprintf(stderr, "Parse error in %s on line %d: NUL byte in the file\n", path,
                    p.line_number);
            return 0;
        }
    }
    if (ferror(input))
        return 0;
    return parse_end(&p);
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
    if (file->no_sections)
        return NULL; /* the section name is not looked at */
    if (!section_name)
        return "a key needs a named section in this file";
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

/* The written form: "[name]" headers for named sections; key lines as the
 * key, "=", the value and one space; comments as " ;" and the comment. */
static int write_sections(const IniFile *file, FILE *output)
{
    for (const IniSection *section = file->sections; section; section = section->next) {
        if (section->name && fprintf(output, "[%s]\n", section->name) < 0)
            return 0;
        for (const IniLine *line = section->lines; line; line = line->next) {
            if (line->key) {
                if (fputs(line->key, output) == EOF || fputc('=', output) == EOF)
                    return 0;
                if (line->value && fputs(line->value, output) == EOF)
                    return 0;
                if (fputc(' ', output) == EOF)
                    return 0;
            }
            if (line->comment &&
                (fputs(" ;", output) == EOF || fputs(line->comment, output) == EOF))
                return 0;
            if (fputc('\n', output) == EOF)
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
    FILE *output = fopen(path, "wb");
    if (!output) {
        free_file(file);
        return NULL;
    }
    fclose(output);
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
    FILE *input = fopen(path, "rb");
    if (!input) {
        free(file);
        if (access(path, F_OK) == 0)
            return NULL; /* there, but not for us to read */
        if (no_sections)
            return NULL;
        return vorn_createinifile(path);
    }
    int parsed = add_leading_section(file, 1) && parse_input(file, input, path);
    fclose(input);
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
    for (IniSection *section = first_matching_section(file, section_name); section;
         section = next_matching_section(file, section->next, section_name)) {
        IniLine *line = first_matching_line(section, key);
        if (line)
            return line->value;
    }
    return NULL;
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
    IniSection *section = first_matching_section(file, section_name);
    IniLine *line = section ? first_matching_line(section, key) : NULL;
    if (line) {
        if (!replace_value(file, line, value))
            return 0;
        file->changed = 1;
        return 1;
    }

    /* a new line, and a new section for it when none matches: both are
     * allocated before anything is linked, so a failure leaves no trace */
    line = make_line(file, 0, key, strlen(key), value, value ? strlen(value) : 0, NULL, 0);
    if (!line)
        return 0;
    if (!section) {
        IniSection *new_section =
            make_section(file, 0, section_name, section_name ? strlen(section_name) : 0);
        if (!new_section) {
            free_line(line);
            return 0;
        }
        link_section(file, last_section(file), new_section);
        section = new_section;
    }
    link_line(section, last_line(section), line);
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
    IniSection *section = first_matching_section(file, section_name);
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
    if (key)
        *key = it->line->key;
    if (value)
        *value = it->line->value;
    return 1;
}

int vorn_update_iniline(IniLineIterator *it, const char *value)
{
    if (!it || !it->line)
        return 0;
    /* the line stands where it was read or stored: only the value is new;
     * after a removal the walk may stand on a comment or empty line, which
     * is written without one */
    const char *refusal = !value                           ? NULL
                          : !it->line->key                 ? "a line without a key holds no value"
                          : !reads_back(VALUE_TEXT, value) ? "the file cannot hold its value"
                                                           : NULL;
    if (refusal) {
        report_refused(it->line->key ? it->line->key : "", refusal);
        return 0;
    }
    return replace_value(it->file, it->line, value);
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
    IniSection *section = first_matching_section(file, section_name);
    IniLine *line = section ? first_matching_line(section, key) : NULL;
    if (!line)
        return 0;
    remove_line(file, section, line);
    return 1;
}

int vorn_remove_current_iniline(IniLineIterator *it)
{
    if (!it || !it->line)
        return 0;
    IniLine *following = it->line->next; /* whatever its kind */
    if (!remove_line(it->file, it->section, it->line)) {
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

int vorn_iterate_iniline(IniFile *file, const char *section_name, IniLineCallback callback,
                         void *data)
{
    if (!file || !callback)
        return 0;
    int sum = 0;
    for (IniSection *section = first_matching_section(file, section_name); section;
         section = next_matching_section(file, section->next, section_name))
        for (IniLine *line = section->lines; line; line = line->next)
            sum += callback(file, section_name, line->key, line->value, data);
    return sum;
}
