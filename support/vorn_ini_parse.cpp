/* vorn_ini_parse.cpp - reading an INI file into records.
 *
 * One loop reads the file in pieces of 64 KiB and hands each piece to the
 * state the parser is in. Each state is a function whose switch or search
 * is its row of the table of states: it takes what it can of the piece at
 * once (blanks and line ends at a line's start, a key up to its "=", a value
 * or a comment up to the line end, a section name up to "]") and returns
 * where the next state takes over. So a whole line is taken in a few
 * searches, and a line that a piece's end cuts is taken the same way, in two
 * parts.
 *
 * A token (a section name, key, value or comment) that lies whole in the
 * piece and needs no change is stored straight from the piece; one that the
 * piece's end cuts, that holds a carriage return to drop or that is longer
 * than 1023 characters is gathered in the token buffer, which is the one
 * place that bounds a token. What is read goes into the file's blocks
 * (vorn_ini_records.cpp): a key line as one record with its texts, blank
 * and comment lines in runs of their written form.
 */
#include "vorn_ini_records.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
    INI_READ_SIZE = 65536,        /* the file is read in pieces of this size */
    INI_EMPTY_LINES_IN_TEXT = 64, /* a few empty lines join a run's text; more are counted */
};

enum ParseState { LINE_START, SECTION_NAME, KEY, VALUE, AFTER_SECTION, COMMENT };

/* A token as read: in the piece, or in one of the parser's buffers. */
struct Text {
    const char *text;
    size_t length;
};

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
    /* The token being read: what the buffer holds, then the piece's bytes
     * from span on. At a piece's end they join the buffer. */
    const char *span;
    size_t token_length;
    char token[INI_TOKEN_SIZE];
    /* The started line's key while its value is read: in the piece, or in
     * key_buffer once the piece has ended. */
    Text key;
    char key_buffer[INI_TOKEN_SIZE];
};

static inline int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* A token starts at at, with an empty buffer. */
static inline void begin_token(Parser *p, const char *at)
{
    p->token_length = 0;
    p->span = at;
}

/* Adds the bytes from..to to the token buffer, without carriage returns
 * unless keep_cr; characters past the 1023rd are dropped. */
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

/* The token, ending where to is in the piece: the piece's own bytes when
 * they are all of it and need no change, else the buffer. */
static Text end_token(Parser *p, const char *to, int keep_cr)
{
    size_t length = (size_t)(to - p->span);
    if (p->token_length == 0 && length <= INI_TOKEN_SIZE - 1 &&
        (keep_cr || !memchr(p->span, '\r', length))) {
        Text text = {p->span, length};
        return text;
    }
    add_to_token(p, p->span, to, keep_cr);
    Text text = {p->token, p->token_length};
    return text;
}

/* For keys and values only: section names and comments keep their blanks. */
static Text without_trailing_blanks(Text text)
{
    while (text.length > 0 && is_blank(text.text[text.length - 1]))
        text.length--;
    return text;
}

/* At the end of a piece, what the next read overwrites moves into the
 * buffers: the part of the token read so far, and a key in the piece. */
static void keep_across_pieces(Parser *p, const char *end)
{
    if (p->state == LINE_START || p->state == AFTER_SECTION)
        return;
    add_to_token(p, p->span, end, p->state == SECTION_NAME);
    p->span = end;
    if (p->state == VALUE && p->key.text != p->key_buffer) {
        memcpy(p->key_buffer, p->key.text, p->key.length);
        p->key.text = p->key_buffer;
    }
}

/* ---- storing ------------------------------------------------------------ */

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
    IniLine *run = (IniLine *)ini_take_from_blocks(p->file, sizeof(IniLine), alignof(IniLine));
    if (!run)
        return NULL;
    run->run.empty_lines = p->empty_lines;
    run->run.text = NULL;
    run->run.length = 0;
    run->hash = 0;
    run->key_length = 0;
    run->flags = INI_RUN | INI_IN_BLOCK;
    ini_link_line(p->section, run);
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

/* Appends a key line with copies of its key and value (an empty value is
 * one, not none). */
static int store_key_line(Parser *p, Text key, Text value)
{
    if (!store_empty_lines(p))
        return 0;
    IniLine *line = ini_make_key_line(p->file, 1, key.text, key.length, value.text, value.length);
    if (!line)
        return 0;
    ini_link_line(p->section, line);
    return 1;
}

/* A comment-only line, from a line started by "#" or ";" or from a comment
 * after a header; it is written as " ;" and the comment. It joins the run
 * before it, with the empty lines counted, or starts a run. */
static int store_comment_line(Parser *p, Text comment)
{
    size_t length = comment.length + 3;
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
        place = run ? (char *)ini_take_from_blocks(p->file, length, 1) : NULL;
        if (!place)
            return 0;
        run->run.text = place;
        run->run.length = length;
    }
    place[0] = ' ';
    place[1] = ';';
    memcpy(place + 2, comment.text, comment.length);
    place[length - 1] = '\n';
    return 1;
}

/* Appends a new section of that name; it becomes current. */
static int start_section(Parser *p, Text name)
{
    IniSection *section = ini_make_section(p->file, 1, name.text, name.length);
    if (!section)
        return 0;
    ini_link_section(p->file, section);
    if (p->file->no_sections)
        ini_join_group(&p->file->all, section);
    p->section = section;
    return 1;
}

/* ---- the states --------------------------------------------------------- */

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
        case ';': /* the comment character is not part of the comment */
            begin_token(p, at + 1);
            p->state = COMMENT;
            return at + 1;
        case '[':
            /* the empty lines before it belong to the section that ends here */
            if (!store_empty_lines(p))
                return NULL;
            begin_token(p, at + 1);
            p->state = SECTION_NAME;
            return at + 1;
        default:
            if (!p->section->name && !p->file->no_sections) {
                fprintf(stderr, "Parse error at beginning of %s INI file (line %ld)!\n", p->path,
                        p->line_number);
                return NULL;
            }
            begin_token(p, at); /* even a "=": the key starts with it */
            p->state = KEY;
            return at + 1;
        }
    }
    return at;
}

/* Line ends inside a section name are part of it and not counted. */
static const char *in_section_name(Parser *p, const char *at, const char *end)
{
    const char *close = (const char *)memchr(at, ']', (size_t)(end - at));
    if (!close)
        return end;
    if (!start_section(p, end_token(p, close, 1)))
        return NULL;
    p->state = AFTER_SECTION;
    return close + 1;
}

static const char *in_key(Parser *p, const char *at, const char *end)
{
    while (at < end && *at != '=' && *at != '\n')
        at++;
    if (at == end)
        return end;
    if (*at == '\n') {
        fprintf(stderr, "Parse error in %s on line %ld: end of line before rvalue\n", p->path,
                p->line_number);
        return NULL;
    }
    p->key = without_trailing_blanks(end_token(p, at, 0));
    if (p->key.text == p->token) { /* the buffer is the value's now */
        memcpy(p->key_buffer, p->key.text, p->key.length);
        p->key.text = p->key_buffer;
    }
    begin_token(p, at + 1);
    p->state = VALUE;
    return at + 1;
}

/* Blanks after "=", "#", ";" and further "=" are ordinary value characters. */
static const char *in_value(Parser *p, const char *at, const char *end)
{
    const char *line_end = (const char *)memchr(at, '\n', (size_t)(end - at));
    if (!line_end)
        return end;
    if (!store_key_line(p, p->key, without_trailing_blanks(end_token(p, line_end, 0))))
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
            begin_token(p, at + 1);
            p->state = COMMENT;
            return at + 1;
        }
    }
    return at;
}

/* Blanks stay in a comment: they are not trimmed. */
static const char *in_comment(Parser *p, const char *at, const char *end)
{
    const char *line_end = (const char *)memchr(at, '\n', (size_t)(end - at));
    if (!line_end)
        return end;
    if (!store_comment_line(p, end_token(p, line_end, 0)))
        return NULL;
    p->line_number++;
    p->state = LINE_START;
    return line_end + 1;
}

/* Parses the bytes from at to end, one state after the other. A token
 * that the piece's end cuts goes on in the next piece. */
static int parse_piece(Parser *p, const char *at, const char *end)
{
    p->span = at;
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
    if (!at)
        return 0;
    keep_across_pieces(p, end);
    return 1;
}

/* Completes what the end of the file interrupted; the token is in the
 * buffer. A key without "=" leaves its line empty. A cut-off header makes
 * no section: it would hold nothing, and an unnamed section would end the
 * section walk before any section added later. */
static int parse_end(Parser *p)
{
    Text token = {p->token, p->token_length};
    switch (p->state) {
    case SECTION_NAME:
        fprintf(stderr, "Parse error in %s: end of file reached while in section name.\n", p->path);
        break;
    case KEY: p->empty_lines++; break;
    case VALUE:
        if (!store_key_line(p, p->key, without_trailing_blanks(token)))
            return 0;
        break;
    case COMMENT:
        if (!store_comment_line(p, token))
            return 0;
        break;
    case LINE_START:
    case AFTER_SECTION: break;
    }
    return store_empty_lines(p);
}

int ini_parse_file(IniFile *file, int fd, const char *path)
{
    Parser p;
    p.file = file;
    p.path = path;
    p.section = file->sections;
    p.line_number = 1;
    p.state = LINE_START;
    p.empty_lines = 0;
    p.span = NULL;
    p.token_length = 0;
    p.key.text = p.key_buffer;
    p.key.length = 0;

    char *piece = (char *)ini_allocate(INI_READ_SIZE);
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
