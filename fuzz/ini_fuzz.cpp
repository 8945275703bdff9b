// Fuzz target for the INI store: parses arbitrary bytes in both modes, walks
// and changes the result, writes it, and checks that what the store writes
// reads back to the same sections, keys and values. An input holding a NUL
// byte must not open; the bytes before its first NUL are also opened as a
// file, and the bytes after it are a sequence of changes to apply, accepted
// or refused, before the same check.
//
// Built with clang's libFuzzer by tools/fuzz-ini; fuzz/run_corpus.cpp feeds
// the saved corpus to the same function as a regression test.
#include "vorn.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace
{

FILE *report = nullptr; // the real standard error, for failed checks
std::string work_dir, input_path, first_path, second_path;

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
    if (!it)
        return;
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
    CHECK(strcmp(vorn_getinistring(file, first_section, "FUZZ_KEY"), "fuzz value") == 0);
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
    switch ((ChangeKind)(kind & 3)) {
    case PUT:
        done = vorn_putinistring(file, section, key.c_str(), value);
        if (done) {
            const char *found = vorn_getinistring(file, section, key.c_str());
            CHECK(value ? found && strcmp(found, value) == 0 : !found);
            CHECK(vorn_inihaschanged(file) == 1);
        }
        break;
    case REMOVE: done = vorn_remove_iniline(file, section, key.c_str()); break;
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
            vorn_remove_current_iniline(it);
            if (kind & 64) // the walk may now stand on a line of any kind
                done |= vorn_update_iniline(it, value);
        }
        vorn_free_iniline(it);
        break;
    }
    }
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
    for (const uint8_t *at = changes; at < end;)
        apply_change(file, at, end);
    std::string expected = dump(file);
    check_rewrite(file);
    IniFile *again = vorn_openinifile_internal(first_path.c_str(), no_sections);
    CHECK(again != nullptr);
    CHECK(dump(again) == expected);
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
