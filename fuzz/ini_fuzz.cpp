// Fuzz target for the INI store: parses arbitrary bytes in both modes, walks
// and changes the result, writes it, and checks that what the store writes
// reads back to the same sections, keys and values. An input holding a NUL
// byte must not open; the bytes before its first NUL are also opened as a
// file, and the bytes after it are a sequence of changes to apply, accepted
// or refused, before the same check.
//
// Every lookup, and the line every change chooses, is compared with a plain
// walk of the store's lists written here, which follows the first-match
// rules line by line; after every change the index (groups of sections by
// name, chains of lines by key) is checked against the same walk.
//
// Built with clang's libFuzzer by tools/fuzz-ini; fuzz/run_corpus.cpp feeds
// the saved corpus to the same function as a regression test.
#include "vorn.h"
#include "vorn_ini_records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace
{

FILE *report = nullptr; // the real standard error, for failed checks
std::string work_dir, input_path, first_path, second_path;
// A change stored lines without a section name in normal mode: written
// without a header, they are read back the way such files are, without sections.
bool headerless_lines;

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(report, "ini_fuzz: check failed at line %d: %s\n", __LINE__, #cond);           \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

void remove_work_dir()
{
    for (const std::string *path : {&input_path, &first_path, &second_path})
        unlink(path->c_str());
    rmdir(work_dir.c_str());
}

// One work directory per process, on a memory file system when there is one.
void set_up_once()
{
    if (report)
        return;
    report = stderr;
    // the store's parse messages would flood the log: the library prints
    // through the stderr stream, which is pointed elsewhere; sanitizer and
    // fuzzer output keep the real one
    if (FILE *quiet = fopen("/dev/null", "w"))
        stderr = quiet;
    char dir[] = "/dev/shm/ini-fuzz.XXXXXX";
    char fallback[] = "/tmp/ini-fuzz.XXXXXX";
    const char *made = mkdtemp(dir);
    if (!made)
        made = mkdtemp(fallback);
    CHECK(made != nullptr);
    work_dir = made;
    input_path = work_dir + "/input.ini";
    first_path = work_dir + "/first.ini";
    second_path = work_dir + "/second.ini";
    atexit(remove_work_dir);
}

std::string read_all(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    CHECK(f != nullptr);
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        text.append(block, n);
    fclose(f);
    return text;
}

void write_all(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(size == 0 || fwrite(data, 1, size, f) == size);
    CHECK(fclose(f) == 0);
}

// ---- the reference: plain walks of the lists ----

// Names compare as the C locale's strcasecmp: A to Z equal a to z.
bool same_name(const char *a, const char *b)
{
    for (;; a++, b++) {
        int x = *a >= 'A' && *a <= 'Z' ? *a + 32 : *a, y = *b >= 'A' && *b <= 'Z' ? *b + 32 : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// A name with A to Z made a to z.
std::string folded(const char *name)
{
    std::string text = name;
    for (char &c : text)
        c = c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
    return text;
}

// The name a section matches by: any, in no-sections mode.
std::string folded(const IniFile *file, const char *section_name)
{
    return file->no_sections ? std::string() : folded(section_name);
}

bool is_key_line(const IniLine *line)
{
    return !(line->flags & INI_RUN);
}

bool section_matches(const IniFile *file, const IniSection *section, const char *name)
{
    return file->no_sections || (section->name && name && same_name(section->name, name));
}

IniSection *walk_first_section(const IniFile *file, const char *name)
{
    for (IniSection *section = file->sections; section; section = section->next)
        if (section_matches(file, section, name))
            return section;
    return nullptr;
}

IniLine *walk_first_line_in(const IniSection *section, const char *key)
{
    for (IniLine *line = section->lines; line; line = line->next)
        if (is_key_line(line) && same_name(ini_key_of(line), key))
            return line;
    return nullptr;
}

// The line a lookup must answer with: the first of the key in the first
// matching section that holds it.
IniLine *walk_first_line(const IniFile *file, const char *name, const char *key)
{
    for (IniSection *section = file->sections; section; section = section->next)
        if (section_matches(file, section, name))
            if (IniLine *line = walk_first_line_in(section, key))
                return line;
    return nullptr;
}

size_t lines_of_run(const IniLine *run)
{
    size_t lines = run->run.empty_lines;
    for (size_t at = 0; at < run->run.length; at++)
        lines += run->run.text[at] == '\n';
    return lines;
}

size_t count_records(const IniFile *file)
{
    size_t count = 0;
    for (const IniSection *section = file->sections; section; section = section->next)
        for (const IniLine *line = section->lines; line; line = line->next)
            count++;
    return count;
}

size_t count_sections(const IniFile *file)
{
    size_t count = 0;
    for (const IniSection *section = file->sections; section; section = section->next)
        count++;
    return count;
}

void check_lookup(IniFile *file, const char *name, const char *key)
{
    IniLine *line = walk_first_line(file, name, key);
    CHECK(vorn_getinistring(file, name, key) == (line ? line->key.value : nullptr));
}

// The lists hang together, runs hold whole lines in their written form, and
// the groups and key chains of the index hold exactly what the walk finds.
void check_structure(IniFile *file)
{
    CHECK(file->sections && !file->sections->prev && !file->sections->name);
    const IniSection *previous_section = nullptr;
    for (IniSection *section = file->sections; section; section = section->next) {
        CHECK(section->prev == previous_section);
        const IniLine *previous = nullptr;
        for (IniLine *line = section->lines; line; line = line->next) {
            CHECK(line->prev == previous && line->section == section);
            if (!is_key_line(line)) {
                CHECK(line->run.empty_lines > 0 || line->run.length > 0);
                const char *text = line->run.text;
                for (size_t at = 0; at < line->run.length;) {
                    CHECK(text[at] == '\n' || (text[at] == ' ' && text[at + 1] == ';'));
                    const char *end = (const char *)memchr(text + at, '\n', line->run.length - at);
                    CHECK(end != nullptr);
                    at = (size_t)(end - text) + 1;
                }
            }
            previous = line;
        }
        CHECK(section->last_line == previous);
        previous_section = section;
    }
    CHECK(file->last_section == previous_section);

    // The line each lookup must find, by a walk in file order: the first of
    // each key in the sections of each name (in all sections, in no-sections
    // mode), kept under the folded name and key.
    std::map<std::pair<std::string, std::string>, IniLine *> first_of;
    for (IniSection *section = file->sections; section; section = section->next)
        for (IniLine *line = section->lines; line && (section->name || file->no_sections);
             line = line->next)
            if (is_key_line(line))
                first_of.emplace(
                    std::make_pair(folded(file, section->name), folded(ini_key_of(line))), line);

    // groups: each named section in the group of its name (every section in
    // the one group in no-sections mode), in file order
    size_t groups = 0;
    for (IniSection *section = file->sections; section; section = section->next) {
        IniGroup *group = section->group;
        if (file->no_sections) {
            CHECK(group == &file->all && section->next_of_name == section->next);
        } else if (!file->grouped || !section->name) {
            CHECK(!group);
            continue;
        } else {
            CHECK(group && group->first == walk_first_section(file, section->name));
            const IniSection *next = section->next;
            while (next && !section_matches(file, next, section->name))
                next = next->next;
            CHECK(section->next_of_name == next);
            groups += group->first == section;
        }
        if (group->first != section || !group->keys_indexed)
            continue;
        // the group's key chains: from the line a lookup must find, every
        // line of the key in the group's sections, in file order
        std::string name = folded(file, section->name);
        size_t distinct = 0;
        for (uint64_t at = 0; group->keys.slots && at <= group->keys.mask; at++) {
            IniLine *first = (IniLine *)group->keys.slots[at].record;
            if (!first)
                continue;
            CHECK(group->keys.slots[at].hash == first->hash);
            CHECK(first == first_of[std::make_pair(name, folded(ini_key_of(first)))]);
            distinct++;
        }
        CHECK(group->keys.count == distinct);
        std::map<std::string, IniLine *> last_of;
        for (IniSection *in = section; in; in = in->next_of_name)
            for (IniLine *line = in->lines; line; line = line->next) {
                if (!is_key_line(line))
                    continue;
                CHECK(line->hash == vorn_name_hash(ini_key_of(line), line->key_length));
                IniLine *&last = last_of[folded(ini_key_of(line))];
                if (last)
                    CHECK(last->key.next_same == line && line->key.prev_same == last);
                else
                    CHECK(line == first_of[std::make_pair(name, folded(ini_key_of(line)))]);
                last = line;
            }
        CHECK(last_of.size() == distinct);
        for (const auto &entry : last_of) {
            CHECK(!entry.second->key.next_same);
            CHECK(first_of[std::make_pair(name, entry.first)]->key.prev_same == entry.second);
        }
    }
    if (!file->no_sections)
        CHECK(file->groups.count == (file->grouped ? groups : 0));

    // every lookup of a key of the file, also spelt otherwise, and of one
    // that is not there
    for (const auto &entry : first_of) {
        IniLine *line = entry.second;
        const char *name = line->section->name;
        std::string key = ini_key_of(line), lower_key = key, other_name = name ? name : "";
        for (char &c : key)
            c = (char)toupper((unsigned char)c);
        for (char &c : lower_key)
            c = (char)tolower((unsigned char)c);
        for (char &c : other_name)
            c = (char)tolower((unsigned char)c);
        CHECK(vorn_getinistring(file, name, ini_key_of(line)) == line->key.value);
        CHECK(vorn_getinistring(file, other_name.c_str(), key.c_str()) == line->key.value);
        CHECK(vorn_getinistring(file, name, lower_key.c_str()) == line->key.value);
        CHECK(vorn_getinistring(file, nullptr, key.c_str()) ==
              (file->no_sections ? line->key.value : nullptr));
        check_lookup(file, name, (key + "~").c_str());
    }
}

// A value of none is written as an empty one.
const char *as_written(const char *text)
{
    return text ? text : "";
}

// Walks one section's key lines; every first occurrence of a key must be the
// line that the lookup answers with.
void dump_key_lines(IniFile *file, const char *name, std::string &out)
{
    IniLineIterator *it = vorn_begin_iniline(file, name);
    IniSection *first = walk_first_section(file, name);
    CHECK(it ? it->section == first : !first);
    if (!it)
        return;
    const IniLine *first_key_line = first->lines;
    while (first_key_line && !is_key_line(first_key_line))
        first_key_line = first_key_line->next;
    CHECK(it->line == first_key_line);
    const char *key = nullptr, *value = nullptr;
    std::string seen = "\n";
    for (int more = vorn_get_iniline(it, &key, &value); more; more = vorn_next_iniline(it)) {
        CHECK(vorn_get_iniline(it, &key, &value) == 1);
        CHECK(key != nullptr);
        out += std::string(key) + "=" + as_written(value) + "\n";
        std::string folded = key;
        for (char &c : folded)
            c = (char)tolower((unsigned char)c);
        if (seen.find("\n" + folded + "\n") == std::string::npos) {
            seen += folded + "\n";
            CHECK(vorn_getinistring(file, name, key) == value);
        }
    }
    CHECK(vorn_get_iniline(it, &key, &value) == 0);
    CHECK(vorn_next_iniline(it) == 0);
    vorn_free_iniline(it);
}

int count_line(IniFile *, const char *, const char *key, const char *value, void *data)
{
    // a line carries no value without a key
    CHECK(key || !value);
    ++*(int *)data;
    return 1;
}

// The file's content as the interface shows it: the sections reached by the
// section walk, each with its key lines and its count of lines of every kind.
std::string dump(IniFile *file)
{
    std::string out;
    int leading = 0; // lines reached without a name: in no-sections mode only
    if (vorn_iterate_iniline(file, nullptr, count_line, &leading) > 0) {
        out += "(all) " + std::to_string(leading) + "\n";
        dump_key_lines(file, nullptr, out);
    }
    for (const char *name = vorn_begin_inisection(file); name; name = vorn_next_inisection(file)) {
        int lines = 0;
        CHECK(vorn_iterate_iniline(file, name, count_line, &lines) == lines);
        out += "[" + std::string(name) + "] " + std::to_string(lines) + "\n";
        dump_key_lines(file, name, out);
    }
    return out;
}

// Writes file, reads the result back in no-sections mode (which accepts
// every written form) and checks that writing that gives the same bytes.
void check_rewrite(IniFile *file)
{
    CHECK(vorn_writeinifile(file, first_path.c_str()) == 1);
    CHECK(vorn_inihaschanged(file) == 0);
    IniFile *again = vorn_openinifile_internal(first_path.c_str(), 1);
    CHECK(again != nullptr);
    CHECK(vorn_writeinifile(again, second_path.c_str()) == 1);
    CHECK(read_all(first_path) == read_all(second_path));
    vorn_closeinifile(again);
}

// Changes the file through every changing operation, on sections and keys
// that it holds.
void change(IniFile *file, const char *first_section, const char *first_key)
{
    vorn_putinistring(file, first_section, "fuzz_key", "fuzz value");
    CHECK(vorn_inihaschanged(file) == 1);
    const char *stored = vorn_getinistring(file, first_section, "FUZZ_KEY");
    CHECK(stored != nullptr && strcmp(stored, "fuzz value") == 0);
    if (first_key) {
        std::string key = first_key; // the line goes away with its texts
        vorn_putinistring(file, first_section, key.c_str(), "replaced");
        vorn_remove_iniline(file, first_section, key.c_str());
    }
    IniLineIterator *it = vorn_begin_iniline(file, first_section);
    if (it) {
        vorn_update_iniline(it, "updated");
        if (vorn_remove_current_iniline(it) && vorn_get_iniline(it, nullptr, nullptr))
            vorn_next_iniline(it);
        vorn_free_iniline(it);
    }
    // emptying the cursor's section removes it and moves the cursor on
    if (const char *name = vorn_begin_inisection(file)) {
        IniLineIterator *walk = vorn_begin_iniline(file, name);
        while (vorn_remove_current_iniline(walk))
            ;
        vorn_free_iniline(walk);
        vorn_next_inisection(file);
    }
    vorn_putinistring(file, "new section", "k", "v");
    CHECK(vorn_remove_iniline(file, "NEW SECTION", "K") == 1);
}

void run_mode(int no_sections)
{
    IniFile *file = vorn_openinifile_internal(input_path.c_str(), no_sections);
    if (!file)
        return;
    CHECK(vorn_inihaschanged(file) == 0);
    check_structure(file);
    std::string before = dump(file);
    check_rewrite(file);
    IniFile *again = vorn_openinifile_internal(first_path.c_str(), no_sections);
    CHECK(again != nullptr);
    CHECK(dump(again) == before);
    vorn_closeinifile(again);

    const char *section = vorn_begin_inisection(file);
    std::string first_section = section ? section : "";
    std::string first_key;
    IniLineIterator *it = vorn_begin_iniline(file, first_section.c_str());
    const char *key = nullptr;
    if (vorn_get_iniline(it, &key, nullptr))
        first_key = key;
    vorn_free_iniline(it);
    change(file, first_section.c_str(), first_key.empty() ? nullptr : first_key.c_str());
    check_structure(file);
    check_rewrite(file);
    vorn_closeinifile(file);
}

// ---- changes decoded from the input ----

// Reads a text up to the next NUL byte (or the end) and steps over it.
std::string take_text(const uint8_t *&at, const uint8_t *end)
{
    const uint8_t *stop = (const uint8_t *)memchr(at, 0, (size_t)(end - at));
    if (!stop)
        stop = end;
    std::string text((const char *)at, (size_t)(stop - at));
    at = stop < end ? stop + 1 : end;
    return text;
}

enum ChangeKind { PUT, REMOVE, UPDATE_IN_WALK, REMOVE_IN_WALK };

// One change: a kind byte (bits 0-1 the kind, bit 2 no section name, bit 3
// no value, bits 4-5 the steps of a walk, bit 6 an update after a removal in
// a walk), then the section name, the key and the value, each ended by a NUL.
// A refused change must leave the file as it was; an accepted one must be
// what a lookup sees.
void apply_change(IniFile *file, const uint8_t *&at, const uint8_t *end)
{
    uint8_t kind = *at++;
    std::string section_text = take_text(at, end), key = take_text(at, end),
                value_text = take_text(at, end);
    const char *section = kind & 4 ? nullptr : section_text.c_str();
    const char *value = kind & 8 ? nullptr : value_text.c_str();
    std::string before = dump(file);
    int was_changed = vorn_inihaschanged(file);
    int done = 0;
    // the section and line the walk says a change must choose
    IniSection *chosen_section = walk_first_section(file, section);
    IniLine *chosen = chosen_section ? walk_first_line_in(chosen_section, key.c_str()) : nullptr;
    size_t records = count_records(file), sections = count_sections(file);
    switch ((ChangeKind)(kind & 3)) {
    case PUT:
        done = vorn_putinistring(file, section, key.c_str(), value);
        if (done && !section && !file->no_sections)
            headerless_lines = true;
        if (done) {
            // no section name in normal mode matches nothing: the line is
            // found only as the last one of the new unnamed section
            CHECK(section || file->no_sections || file->last_section->last_line);
            const char *found = section || file->no_sections
                                    ? vorn_getinistring(file, section, key.c_str())
                                    : file->last_section->last_line->key.value;
            CHECK(value ? found && strcmp(found, value) == 0 : !found);
            CHECK(vorn_inihaschanged(file) == 1);
            if (chosen) { // its value replaced, nothing added
                CHECK(found == chosen->key.value && count_records(file) == records);
            } else { // a line at the end of the section, or of a new one
                IniSection *added_to = chosen_section ? chosen_section : file->last_section;
                CHECK(count_sections(file) == sections + !chosen_section);
                CHECK(count_records(file) == records + 1);
                CHECK(found == added_to->last_line->key.value);
                CHECK(strcmp(ini_key_of(added_to->last_line), key.c_str()) == 0);
            }
        }
        break;
    case REMOVE: {
        IniLine *before = chosen ? chosen->prev : nullptr, *after = chosen ? chosen->next : nullptr;
        bool section_goes = chosen && !before && !after && chosen_section != file->sections;
        done = vorn_remove_iniline(file, section, key.c_str());
        CHECK(done == (chosen != nullptr));
        if (done) {
            CHECK(count_records(file) == records - 1);
            CHECK(count_sections(file) == sections - section_goes);
            if (!section_goes)
                CHECK((before ? before->next : chosen_section->lines) == after);
        }
        break;
    }
    case UPDATE_IN_WALK:
    case REMOVE_IN_WALK: {
        IniLineIterator *it = vorn_begin_iniline(file, section);
        for (int steps = (kind >> 4) & 3; steps > 0; steps--)
            vorn_next_iniline(it);
        if ((kind & 3) == UPDATE_IN_WALK) {
            done = vorn_update_iniline(it, value);
            CHECK(vorn_inihaschanged(file) == was_changed);
        } else {
            done = vorn_get_iniline(it, nullptr, nullptr); // standing on a line: it goes
            IniLine *line = it ? it->line : nullptr;
            bool more_in_run = line && !is_key_line(line) && lines_of_run(line) > 1;
            size_t run_lines = more_in_run ? lines_of_run(line) : 0;
            IniLine *after = line ? line->next : nullptr;
            bool section_goes =
                line && !line->prev && !after && !more_in_run && it->section != file->sections;
            int stands = vorn_remove_current_iniline(it);
            if (line) { // on the line that followed, whatever its kind
                CHECK(count_records(file) == records - !more_in_run);
                CHECK(count_sections(file) == sections - section_goes);
                CHECK(it->line == (section_goes ? nullptr : more_in_run ? line : after));
                CHECK(stands == (it->line != nullptr));
                CHECK(!more_in_run || lines_of_run(line) == run_lines - 1);
            }
            if (kind & 64) // the walk may now stand on a line of any kind
                done |= vorn_update_iniline(it, value);
        }
        vorn_free_iniline(it);
        break;
    }
    }
    check_structure(file);
    if (!done) {
        CHECK(dump(file) == before);
        CHECK(vorn_inihaschanged(file) == was_changed);
    }
}

// Opens the file in a mode, applies every change, writes the result and
// checks that it reads back the same in that mode.
void run_changes(int no_sections, const uint8_t *changes, const uint8_t *end)
{
    IniFile *file = vorn_openinifile_internal(input_path.c_str(), no_sections);
    if (!file)
        return;
    headerless_lines = false;
    for (const uint8_t *at = changes; at < end;)
        apply_change(file, at, end);
    std::string expected = dump(file);
    check_rewrite(file);
    IniFile *again = vorn_openinifile_internal(first_path.c_str(), no_sections || headerless_lines);
    CHECK(again != nullptr);
    CHECK(headerless_lines || dump(again) == expected);
    vorn_closeinifile(again);
    vorn_closeinifile(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    set_up_once();
    write_all(input_path, data, size);
    const uint8_t *nul = size > 0 ? (const uint8_t *)memchr(data, 0, size) : nullptr;
    if (!nul) {
        run_mode(0);
        run_mode(1);
        return 0;
    }
    // a NUL byte would end a key or value early: such a file does not open
    for (int no_sections = 0; no_sections <= 1; no_sections++)
        CHECK(vorn_openinifile_internal(input_path.c_str(), no_sections) == nullptr);
    write_all(input_path, data, (size_t)(nul - data));
    for (int no_sections = 0; no_sections <= 1; no_sections++)
        run_changes(no_sections, nul + 1, data + size);
    return 0;
}
