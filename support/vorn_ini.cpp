/* vorn_ini.cpp - INI files held in memory: the public functions.
 *
 * A file is a list of sections, each a list of lines, kept in file order so
 * that a file read and written again keeps its layout; blank and comment
 * lines are kept too, in runs. Keys and section names compare ignoring
 * case, and an index beside the lists finds the first matching section and
 * the first line of a key in constant time, whatever the file's size. Texts
 * handed out are borrowed from the records and stay valid until their line
 * changes or goes. This file holds the vorn_ini* functions of vorn.h; they
 * build on the records (vorn_ini_records.cpp), the parser
 * (vorn_ini_parse.cpp) and the checked writer (vorn_ini_write.cpp).
 */
#include "vorn.h"
#include "vorn_file.h"
#include "vorn_index.h"
#include "vorn_ini_internal.h"
#include "vorn_ini_records.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Larger is no settings file but a mistake, and would fill the memory. */
enum { INI_MAX_FILE_SIZE = 1024 * 1024 * 1024 };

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
        ini_free_file(file);
        return NULL;
    }
    close(fd);
    return file;
}

IniFile *vorn_ini_new_in_memory(const char *path, int no_sections)
{
    IniFile *file = ini_new_file(path, no_sections);
    if (file && !ini_add_leading_section(file, 0)) {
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
    IniFile *file = ini_new_file(path, no_sections);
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
    int parsed = ini_add_leading_section(file, 1) && ini_parse_file(file, fd, path);
    close(fd);
    if (!parsed) {
        ini_free_file(file);
        return NULL;
    }
    return file;
}

int vorn_closeinifile(IniFile *file)
{
    if (!file)
        return 0;
    ini_free_file(file);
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
    IniName name = ini_name_of(section_name), key_name = ini_name_of(key);
    IniSection *section = ini_first_match(file, &name);
    IniLine *line = section ? ini_first_line_of_key(file, section, &name, &key_name,
                                                    vorn_name_hash(key, key_name.length))
                            : NULL;
    return line ? line->key.value : NULL;
}

int vorn_putinistring(IniFile *file, const char *section_name, const char *key, const char *value)
{
    if (!file || !key)
        return 0;
    const char *refusal = ini_unstorable_part(file, section_name, key, value);
    if (refusal) {
        ini_report_refused(key, refusal);
        return 0;
    }
    /* only the first matching section is considered */
    IniName name = ini_name_of(section_name), key_name = ini_name_of(key);
    uint32_t key_hash = vorn_name_hash(key, key_name.length);
    IniSection *section = ini_first_match(file, &name);
    IniLine *first =
        section ? ini_first_line_of_key(file, section, &name, &key_name, key_hash) : NULL;
    if (first && first->section == section) {
        if (!ini_replace_value(file, first, value))
            return 0;
        file->changed = 1;
        return 1;
    }

    /* a new line at the end of that section, and a new section (with a
     * group of its own) when none matches: everything is allocated before
     * anything is linked, so a failure leaves no trace */
    IniLine *line =
        ini_make_key_line(file, 0, key, key_name.length, value, value ? strlen(value) : 0);
    if (!line)
        return 0;
    line->hash = key_hash;
    IniGroup *group = section ? section->group : NULL;
    if (!section) {
        /* a null name in normal mode: an unnamed section of its own each
         * time, written as lines without a header; it joins no group */
        section = ini_make_section(file, 0, name.text, name.length);
        int grouped = file->grouped && name.text;
        if (section && grouped)
            group = ini_make_group(file, 0, vorn_name_hash(name.text, name.length));
        int made = section && (!grouped || (group && vorn_index_make_room(&file->groups, 1) &&
                                            ini_make_key_room(file, group, 1)));
        if (!made) {
            if (group) /* the others report themselves */
                perror("malloc");
            if (group)
                ini_free_group(group);
            if (section)
                ini_free_section(section);
            ini_free_line(line);
            return 0;
        }
        if (group) {
            group->keys_indexed = 1; /* it has no keys yet */
            file->groups_to_release = 1;
            vorn_index_add(&file->groups, group, group->hash);
            ini_join_group(group, section);
        }
        ini_link_section(file, section);
    } else if (group && group->keys_indexed && !ini_make_key_room(file, group, 1)) {
        perror("malloc");
        ini_free_line(line);
        return 0;
    }
    ini_link_line(section, line);
    if (group && group->keys_indexed)
        ini_index_at_front(group, line, first);
    file->changed = 1;
    return 1;
}

int vorn_writeinifile(IniFile *file, const char *path)
{
    if (!file)
        return 0;
    /* writing elsewhere leaves the file's own path as it is */
    if (!ini_save(file, path ? path : file->path))
        return 0;
    file->changed = 0;
    return 1;
}

IniLineIterator *vorn_begin_iniline(IniFile *file, const char *section_name)
{
    if (!file)
        return NULL;
    IniName name = ini_name_of(section_name);
    IniSection *section = ini_first_match(file, &name);
    if (!section)
        return NULL;
    IniLineIterator *it = (IniLineIterator *)malloc(sizeof *it);
    if (!it) {
        perror("malloc");
        return NULL;
    }
    it->file = file;
    it->section = section;
    it->line = ini_first_key_line(section->lines);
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
    const char *refusal = !value         ? NULL
                          : !is_key_line ? "a line without a key holds no value"
                          : !ini_reads_back(VALUE_TEXT, value) ? "the file cannot hold its value"
                                                               : NULL;
    if (refusal) {
        ini_report_refused(is_key_line ? ini_key_of(it->line) : "", refusal);
        return 0;
    }
    return is_key_line ? ini_replace_value(it->file, it->line, value) : 1;
}

int vorn_next_iniline(IniLineIterator *it)
{
    if (!it || !it->line)
        return 0;
    it->line = ini_first_key_line(it->line->next);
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
    IniName name = ini_name_of(section_name), key_name = ini_name_of(key);
    IniSection *section = ini_first_match(file, &name);
    IniLine *first = section ? ini_first_line_of_key(file, section, &name, &key_name,
                                                     vorn_name_hash(key, key_name.length))
                             : NULL;
    if (!first || first->section != section)
        return 0;
    ini_remove_line(file, section, first);
    return 1;
}

int vorn_remove_current_iniline(IniLineIterator *it)
{
    if (!it || !it->line)
        return 0;
    IniLine *line = it->line;
    if ((line->flags & INI_RUN) && ini_drop_first_line_of_run(line)) {
        /* the run's next line follows, whatever its kind */
        it->file->changed = 1;
        return 1;
    }
    IniLine *following = line->next; /* whatever its kind */
    if (!ini_remove_line(it->file, it->section, line)) {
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
    IniName name = ini_name_of(section_name);
    unsigned sum = 0;
    for (IniSection *section = ini_first_match(file, &name); section;
         section = ini_next_match(section, &name))
        for (IniLine *line = section->lines; line; line = line->next)
            sum += line->flags & INI_RUN ? call_for_run(file, section_name, line, callback, data)
                                         : (unsigned)callback(file, section_name, ini_key_of(line),
                                                              line->key.value, data);
    return (int)sum;
}
