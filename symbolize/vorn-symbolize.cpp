/* vorn-symbolize [--debug-dir DIR]... REPORT [BINARY...]
 *
 * Turns the stack dump of a crash report (stack-trace.txt) into function
 * names and source lines, one line per inlined level. What the report holds
 * after its module list (what the fault was, the registers, every thread
 * with its stack, the abort message) follows as it stands, every thread's
 * stack turned into lines of code the same way; a report of the time before
 * threads were listed gives its one stack alone, as it always did. The
 * report lists, after the dump, the modules the addresses of the whole
 * report lie in with their load addresses
 * and GNU build-ids; each module's debug information is taken from the
 * binaries named on the command line (matched by build-id), from a symbol
 * store laid out by build-id (each --debug-dir, then
 * /usr/lib/debug/.build-id/), or from the module's own file when its
 * build-id still matches. Only this machine's files are read; no debuginfod
 * server is asked. A report quoted in a mail ("> " before each line) reads
 * as well, and so does one cut short inside its dump. */
#include <elfutils/libdw.h>
#include <elfutils/libdwelf.h>
#include <elfutils/libdwfl.h>
#include <libelf.h>

#include "vorn_file.h"

#include <ctype.h>
#include <cxxabi.h>
#include <dwarf.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    MAX_FRAMES = 64, // the crash handler's first dump holds at most 64
    MAX_MODULES = 1024,
    MAX_BINARIES = 256,
    MAX_DEBUG_DIRS = 16,
    LINE_SIZE = 8192,
    MAX_REPORT_SIZE = 16 * 1024 * 1024, // a report is a few kilobytes
    PATH_SIZE = 4096,
    BUILD_ID_TEXT_SIZE = 129, // 64 bytes in hex and the terminator
};

static const char PROGRAM[] = "vorn-symbolize";
static const char DEBUG_BUILD_ID_DIR[] = "/usr/lib/debug/.build-id";

/* A module as the report lists it, and the file found for it. */
struct ReportModule {
    uint64_t load_address;
    char build_id[BUILD_ID_TEXT_SIZE]; // lower-case hex, empty when the report has none
    char path[PATH_SIZE];
    char file[PATH_SIZE]; // where its symbols come from, empty when none was found
};

struct Report {
    char *text;   // the whole report, its lines terminated in place
    char **lines; // line_count of them
    size_t line_count;
    size_t rest;  // the first line after the module list (line_count: none)
    uint64_t addresses[MAX_FRAMES];
    int address_count;
    ReportModule modules[MAX_MODULES];
    int module_count;
    bool has_dump;
    bool cut_in_dump; // the report ends before the dump's "}"
};

/* A binary named on the command line. */
struct Binary {
    const char *path;
    char build_id[BUILD_ID_TEXT_SIZE];
};

static Report report;
static Binary binaries[MAX_BINARIES];
static int binary_count;
static const char *debug_dirs[MAX_DEBUG_DIRS];
static int debug_dir_count;

/* Copies at most size - 1 characters and always terminates. */
static void copy_text(char *dest, size_t size, const char *src)
{
    size_t n = strnlen(src, size - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
}

/* The line without the marks of a quoting mail ("> ", also nested) and
 * leading blanks, and without trailing blanks and line end. */
static char *trim(char *line)
{
    while (*line == ' ' || *line == '\t' || *line == '>')
        line++;
    size_t n = strlen(line);
    while (n > 0 && strchr(" \t\r\n", line[n - 1]) != NULL)
        line[--n] = '\0';
    return line;
}

/* "0x..." or "(nil)"; returns the text after it, or NULL when it is neither. */
static const char *parse_address(const char *text, uint64_t *address)
{
    if (strncmp(text, "(nil)", 5) == 0) {
        *address = 0;
        return text + 5;
    }
    if (strncmp(text, "0x", 2) != 0)
        return NULL;
    char *end;
    *address = strtoull(text + 2, &end, 16);
    return end == text + 2 ? NULL : end;
}

/* "<load address> <build-id or -> <path>" */
static void parse_module(const char *line)
{
    if (report.module_count == MAX_MODULES)
        return;
    ReportModule *module = &report.modules[report.module_count];
    const char *p = parse_address(line, &module->load_address);
    if (p == NULL || *p != ' ')
        return;
    p++;
    size_t id_length = strcspn(p, " ");
    if (p[id_length] != ' ')
        return;
    // Anything but hex digits is no build-id: it becomes part of a file name.
    module->build_id[0] = '\0';
    if (id_length < sizeof module->build_id && strspn(p, "0123456789abcdefABCDEF") == id_length) {
        for (size_t i = 0; i < id_length; i++)
            module->build_id[i] = (char)tolower((unsigned char)p[i]);
        module->build_id[id_length] = '\0';
    }
    copy_text(module->path, sizeof module->path, p + id_length + 1);
    report.module_count++;
}

/* The line without the marks of a quoting mail ("> ", also nested), and
 * without trailing blanks; its leading tabs stay. */
static char *unquote(char *line)
{
    while (*line == '>') {
        line++;
        if (*line == ' ')
            line++;
    }
    size_t n = strlen(line);
    while (n > 0 && strchr(" \t\r\n", line[n - 1]) != NULL)
        line[--n] = '\0';
    return line;
}

/* Reads the whole report into memory, a line a string. */
static bool read_lines(const char *path)
{
    int fd = vorn_file_open_read(path, MAX_REPORT_SIZE, 0);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    size_t size = (size_t)info.st_size;
    report.text = (char *)malloc(size + 1);
    size_t used = 0;
    while (report.text != NULL && used < size) {
        ssize_t n = read(fd, report.text + used, size - used);
        if (n <= 0)
            break;
        used += (size_t)n;
    }
    close(fd);
    if (report.text == NULL)
        return false;
    report.text[used] = '\0';
    size_t capacity = 1;
    for (const char *c = report.text; *c != '\0'; c++)
        capacity += *c == '\n';
    report.lines = (char **)malloc(capacity * sizeof *report.lines);
    if (report.lines == NULL)
        return false;
    for (char *line = report.text; *line != '\0' && report.line_count < capacity;) {
        report.lines[report.line_count++] = line;
        char *end = strchr(line, '\n');
        if (end == NULL)
            break;
        *end = '\0';
        line = end + 1;
    }
    return true;
}

/* Reads the first stack dump of the report and the module list after it.
 * Leading blanks and quoting marks are ignored, so a report copied from a
 * mail still reads; a report cut inside the dump gives the addresses it
 * has. */
static bool read_report(const char *path)
{
    if (!read_lines(path))
        return false;
    enum {
        BEFORE_DUMP,
        DUMP_OPENS,
        IN_DUMP,
        AFTER_DUMP,
        MODULES_OPEN,
        IN_MODULES,
        DONE
    } state = BEFORE_DUMP;
    static char buffer[LINE_SIZE];
    report.rest = report.line_count;
    for (size_t i = 0; state != DONE && i < report.line_count; i++) {
        copy_text(buffer, sizeof buffer, report.lines[i]);
        char *line = trim(buffer);
        uint64_t address;
        switch (state) {
        case BEFORE_DUMP:
            if (strcmp(line, "Stack dump:") == 0)
                state = DUMP_OPENS;
            break;
        case DUMP_OPENS: state = strcmp(line, "{") == 0 ? IN_DUMP : BEFORE_DUMP; break;
        case IN_DUMP:
            if (strcmp(line, "}") == 0) {
                report.has_dump = true;
                state = AFTER_DUMP;
            } else if (parse_address(line, &address) != NULL && report.address_count < MAX_FRAMES) {
                report.addresses[report.address_count++] = address;
            }
            break;
        case AFTER_DUMP:
            if (strcmp(line, "Modules:") == 0)
                state = MODULES_OPEN;
            else if (line[0] != '\0')
                state = DONE; // a report written before modules were listed
            break;
        case MODULES_OPEN: state = strcmp(line, "{") == 0 ? IN_MODULES : DONE; break;
        case IN_MODULES:
            if (strcmp(line, "}") == 0) {
                report.rest = i + 1;
                state = DONE;
            } else {
                parse_module(line);
            }
            break;
        case DONE: break;
        }
    }
    if (state == IN_DUMP && report.address_count > 0) {
        report.has_dump = true;
        report.cut_in_dump = true;
    }
    return true;
}

/* A descriptor for a file a report names, or -1: only a regular file is
 * opened, never a device, and a pipe is never waited on. */
static int open_named_file(const char *path)
{
    return vorn_file_open_read(path, -1, 0);
}

static bool is_regular_file(const char *path)
{
    int fd = open_named_file(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

/* The GNU build-id of an ELF file in lower-case hex; false when the file
 * cannot be read or has none. */
static bool file_build_id(const char *path, char *text, size_t size)
{
    int fd = open_named_file(path);
    if (fd < 0)
        return false;
    bool found = false;
    Elf *elf = elf_begin(fd, ELF_C_READ_MMAP, NULL);
    const void *id;
    ssize_t length = elf ? dwelf_elf_gnu_build_id(elf, &id) : -1;
    if (length > 0 && (size_t)length * 2 < size) {
        for (ssize_t i = 0; i < length; i++)
            snprintf(text + 2 * i, 3, "%02x", ((const unsigned char *)id)[i]);
        found = true;
    }
    elf_end(elf);
    close(fd);
    return found;
}

/* The debug file for a build-id in a store laid out by build-id: either
 * DIR/xx/rest.debug, or DIR/.build-id/xx/rest.debug for a debug root such as
 * /usr/lib/debug or an unpacked debug package's usr/lib/debug. */
static bool find_in_store(const char *dir, const char *id, char *file, size_t size)
{
    static const char *const layouts[] = {"%s/%.2s/%s.debug", "%s/.build-id/%.2s/%s.debug"};
    for (const char *layout : layouts) {
        char candidate[PATH_SIZE];
        if (snprintf(candidate, sizeof candidate, layout, dir, id, id + 2) >= (int)sizeof candidate)
            continue;
        if (is_regular_file(candidate)) {
            copy_text(file, size, candidate);
            return true;
        }
    }
    return false;
}

/* Picks the file whose debug information describes the module: a binary
 * named on the command line with the same build-id, a debug file for the
 * build-id in a store (the named ones first, then the system's), or the
 * module's own file when it is still the same build. */
static void find_module_file(ReportModule *module)
{
    module->file[0] = '\0';
    const char *id = module->build_id;
    for (int i = 0; i < binary_count; i++) {
        if (id[0] != '\0' && strcmp(binaries[i].build_id, id) == 0) {
            copy_text(module->file, sizeof module->file, binaries[i].path);
            return;
        }
    }
    if (strlen(id) > 2) {
        for (int i = 0; i < debug_dir_count; i++) {
            if (find_in_store(debug_dirs[i], id, module->file, sizeof module->file))
                return;
        }
        if (find_in_store(DEBUG_BUILD_ID_DIR, id, module->file, sizeof module->file))
            return;
    }
    char own_id[BUILD_ID_TEXT_SIZE];
    if (module->path[0] == '/' &&
        (id[0] == '\0' ? is_regular_file(module->path)
                        : file_build_id(module->path, own_id, sizeof own_id) &&
                              strcmp(own_id, id) == 0)) {
        copy_text(module->file, sizeof module->file, module->path);
        return;
    }
    fprintf(stderr, "%s: no file with build-id %s for %s; name its binary on the command line\n",
            PROGRAM, id[0] ? id : "(none)", module->path);
}

/* Opens a candidate for a module's separate debug file: a regular file,
 * other than the module's own, of the module's build when that is known.
 * Its name goes to *found (for libdwfl to free). */
static int open_debug_candidate(const char *path, const char *module_file, const unsigned char *id,
                                int id_length, char **found)
{
    if (module_file != NULL && strcmp(path, module_file) == 0)
        return -1;
    int fd = open_named_file(path);
    if (fd < 0)
        return -1;
    if (id_length > 0) {
        Elf *elf = elf_begin(fd, ELF_C_READ_MMAP, NULL);
        const void *their_id;
        ssize_t length = elf ? dwelf_elf_gnu_build_id(elf, &their_id) : -1;
        bool same = length == id_length && memcmp(their_id, id, (size_t)id_length) == 0;
        elf_end(elf);
        if (!same) {
            close(fd);
            return -1;
        }
    }
    *found = strdup(path);
    return fd;
}

/* libdwfl's search for a module's separate debug information, with every
 * candidate opened as above: by build-id under /usr/lib/debug/.build-id,
 * then the file its .gnu_debuglink names, beside the module, in .debug
 * there and under /usr/lib/debug. */
static int find_debug_file(Dwfl_Module *module, void **, const char *, Dwarf_Addr,
                           const char *file_name, const char *debuglink_file, GElf_Word,
                           char **debuginfo_file_name)
{
    const unsigned char *id = NULL;
    GElf_Addr id_address;
    int id_length = dwfl_module_build_id(module, &id, &id_address);
    char path[PATH_SIZE];
    if (id_length > 1) {
        int used = snprintf(path, sizeof path, "%s/%02x/", DEBUG_BUILD_ID_DIR, id[0]);
        for (int i = 1; i < id_length && used + 3 < (int)sizeof path; i++)
            used += snprintf(path + used, sizeof path - (size_t)used, "%02x", id[i]);
        if (used + sizeof ".debug" <= sizeof path) {
            copy_text(path + used, sizeof path - (size_t)used, ".debug");
            int fd = open_debug_candidate(path, file_name, id, id_length, debuginfo_file_name);
            if (fd >= 0)
                return fd;
        }
    }
    if (debuglink_file == NULL || file_name == NULL)
        return -1;
    char directory[PATH_SIZE];
    copy_text(directory, sizeof directory, file_name);
    char *slash = strrchr(directory, '/');
    if (slash != NULL)
        slash[slash == directory ? 1 : 0] = '\0';
    else
        copy_text(directory, sizeof directory, ".");
    const char *forms[] = {"%s/%s", "%s/.debug/%s", "/usr/lib/debug%s/%s"};
    for (const char *form : forms) {
        int n = snprintf(path, sizeof path, form, directory, debuglink_file);
        if (n < 0 || (size_t)n >= sizeof path)
            continue;
        int fd = open_debug_candidate(path, file_name, id_length > 0 ? id : NULL,
                                      id_length > 0 ? id_length : 0, debuginfo_file_name);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

/* Every module is reported with its file already open. */
static int find_no_elf(Dwfl_Module *, void **, const char *, Dwarf_Addr, char **, Elf **)
{
    return -1;
}

/* The module of the report that an address lies in: the one with the
 * highest load address at or below it. */
static const ReportModule *report_module_at(uint64_t address)
{
    const ReportModule *best = NULL;
    for (int i = 0; i < report.module_count; i++) {
        const ReportModule *m = &report.modules[i];
        if (m->load_address <= address && (best == NULL || m->load_address > best->load_address))
            best = m;
    }
    return best;
}

/* Prints a symbol name without its version ("@@GLIBC_2.34"), demangled when
 * it is a C++ name. */
static void print_name(const char *name)
{
    static char plain[LINE_SIZE];
    copy_text(plain, sizeof plain, name);
    plain[strcspn(plain, "@")] = '\0';
    int status = -1;
    char *demangled =
        strncmp(plain, "_Z", 2) == 0 ? abi::__cxa_demangle(plain, NULL, NULL, &status) : NULL;
    fputs(status == 0 && demangled ? demangled : plain, stdout);
    free(demangled);
}

/* The name of a function's debug entry: its linkage name when it has one
 * (so that C++ names come out qualified), else its plain name. */
static const char *die_function_name(Dwarf_Die *die)
{
    Dwarf_Attribute attribute;
    const char *linkage =
        dwarf_formstring(dwarf_attr_integrate(die, DW_AT_linkage_name, &attribute));
    return linkage ? linkage : dwarf_diename(die);
}

/* The source file of a DW_AT_call_file index in the unit of die. */
static const char *call_file_name(Dwarf_Die *die, Dwarf_Word index)
{
    Dwarf_Die unit;
    Dwarf_Files *files;
    size_t count;
    if (dwarf_diecu(die, &unit, NULL, NULL) == NULL ||
        dwarf_getsrcfiles(&unit, &files, &count) != 0 || index >= count)
        return NULL;
    return dwarf_filesrc(files, index, NULL, NULL);
}

static Dwarf_Word die_number(Dwarf_Die *die, int name)
{
    Dwarf_Attribute attribute;
    Dwarf_Word value = 0;
    if (dwarf_formudata(dwarf_attr(die, name, &attribute), &value) != 0)
        return 0;
    return value;
}

static void print_place(const char *source, int line_number)
{
    if (source)
        printf(" at %s:%d", source, line_number);
    fputs("\n", stdout);
}

/* The function at the address and each function it is inlined into, from
 * the innermost out, with the line of each: the address's own line for the
 * innermost, the call's line for the others ("(inlined by)"). Returns false
 * when the address's unit has no scopes for it. */
static bool print_inlined_levels(Dwfl_Module *module, Dwarf_Addr address)
{
    Dwarf_Addr bias;
    Dwarf_Die *cu = dwfl_module_addrdie(module, address, &bias);
    Dwarf_Die *found = NULL;
    int found_count = cu ? dwarf_getscopes(cu, address - bias, &found) : 0;
    // Past an inlined function those scopes are its definition's; the
    // functions it is inlined into are the parents of the innermost one.
    Dwarf_Die *scopes = NULL;
    int count = 0;
    for (int i = 0; i < found_count && count == 0; i++) {
        int tag = dwarf_tag(&found[i]);
        if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_subprogram)
            count = dwarf_getscopes_die(&found[i], &scopes);
    }
    free(found);
    if (count < 0)
        count = 0;
    int line_number = 0;
    Dwfl_Line *line = dwfl_module_getsrc(module, address);
    const char *source = line ? dwfl_lineinfo(line, NULL, &line_number, NULL, NULL, NULL) : NULL;
    bool printed = false;
    for (int i = 0; i < count; i++) {
        int tag = dwarf_tag(&scopes[i]);
        if (tag != DW_TAG_inlined_subroutine && tag != DW_TAG_subprogram)
            continue;
        const char *name = die_function_name(&scopes[i]);
        if (printed)
            fputs("    (inlined by) ", stdout);
        print_name(name ? name : "??");
        print_place(source, line_number);
        printed = true;
        if (tag == DW_TAG_subprogram)
            break;
        // The next level out is the caller, at the line of the call.
        source = call_file_name(&scopes[i], die_number(&scopes[i], DW_AT_call_file));
        line_number = (int)die_number(&scopes[i], DW_AT_call_line);
    }
    free(scopes);
    return printed;
}

/* One line per address, "#N  ADDRESS in FUNCTION at FILE:LINE", followed by
 * a line "    (inlined by) FUNCTION at FILE:LINE" for each function the code
 * is inlined into; or the module and the offset in it where nothing better
 * is known. The first address of a stack is where the crash struck (or the
 * thread was stopped); the others are return addresses, whose call lies
 * one byte before them. */
static void print_frame(Dwfl *dwfl, long number, uint64_t address)
{
    Dwarf_Addr lookup = number == 0 || address == 0 ? address : address - 1;
    printf(number < 100 ? "#%-3ld" : "#%ld ", number); // "#0  0x", as ever; "#100 0x" deeper
    printf("0x%" PRIx64 " in ", address);

    Dwfl_Module *module = dwfl ? dwfl_addrmodule(dwfl, lookup) : NULL;
    const char *symbol = module ? dwfl_module_addrname(module, lookup) : NULL;
    int line_number = 0;
    Dwfl_Line *line = module ? dwfl_module_getsrc(module, lookup) : NULL;
    const char *source = line ? dwfl_lineinfo(line, NULL, &line_number, NULL, NULL, NULL) : NULL;

    if (symbol && source && print_inlined_levels(module, lookup))
        return;
    if (symbol)
        print_name(symbol);
    if (symbol && source) {
        print_place(source, line_number);
        return;
    }
    const ReportModule *in = report_module_at(lookup);
    if (in == NULL) {
        fputs(symbol ? "\n" : "??\n", stdout);
        return;
    }
    printf(symbol ? " (%s+0x%" PRIx64 ")\n" : "%s+0x%" PRIx64 "\n", in->path,
           address - in->load_address);
}

static bool starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* What follows the module list, line by line as it stands, but for the
 * stacks of the thread list ("Thread <id> "<name>":" and its addresses
 * between braces): each address becomes its frame, numbered by its depth
 * (past the frames a deep stack leaves out), the braces go. */
static void print_rest(Dwfl *dwfl)
{
    enum { OUTSIDE, THREAD_OPENS, IN_THREAD } state = OUTSIDE;
    long depth = 0;
    static char buffer[LINE_SIZE];
    for (size_t i = report.rest; i < report.line_count; i++) {
        char *as_written = unquote(report.lines[i]);
        copy_text(buffer, sizeof buffer, as_written);
        char *line = trim(buffer);
        uint64_t address;
        long left_out;
        if (state == THREAD_OPENS) {
            state = OUTSIDE;
            if (strcmp(line, "{") == 0) {
                state = IN_THREAD;
                depth = 0;
                continue;
            }
        }
        if (state == IN_THREAD) {
            if (strcmp(line, "}") == 0) {
                state = OUTSIDE;
            } else if (parse_address(line, &address) != NULL) {
                print_frame(dwfl, depth++, address);
            } else {
                if (sscanf(line, "... %ld frames left out ...", &left_out) == 1 ||
                    sscanf(line, "... %ld frame left out ...", &left_out) == 1)
                    depth += left_out;
                printf("    %s\n", line);
            }
            continue;
        }
        puts(as_written);
        if (starts_with(line, "Thread ") && line[strlen(line) - 1] == ':')
            state = THREAD_OPENS;
    }
}

static void print_usage(FILE *out)
{
    fprintf(out,
            "Usage: %s [--debug-dir DIR]... REPORT [BINARY...]\n"
            "Prints the function and source line of each address in the stack dump of a\n"
            "crash report, and of each function the code there is inlined into.\n"
            "BINARY: a game or library with debug information, used for the module of\n"
            "the report that has the same build-id. DIR: a store of debug files laid out\n"
            "by build-id (xx/rest.debug, or .build-id/xx/rest.debug below it), searched\n"
            "before /usr/lib/debug/.build-id.\n",
            PROGRAM);
}

int main(int argc, char **argv)
{
    int first = 1; // the report's argument
    for (; first < argc; first++) {
        if (strcmp(argv[first], "--help") == 0) {
            print_usage(stdout);
            return 0;
        }
        if (strcmp(argv[first], "--debug-dir") != 0)
            break;
        if (first + 1 == argc) {
            fprintf(stderr, "%s: --debug-dir needs a directory\n", PROGRAM);
            return 2;
        }
        if (debug_dir_count < MAX_DEBUG_DIRS)
            debug_dirs[debug_dir_count++] = argv[first + 1];
        else
            fprintf(stderr, "%s: more than %d debug directories; %s is ignored\n", PROGRAM,
                    MAX_DEBUG_DIRS, argv[first + 1]);
        first++;
    }
    if (first >= argc) {
        print_usage(stderr);
        return 2;
    }
    const char *report_path = argv[first];
    // Debug information comes from this machine only.
    unsetenv("DEBUGINFOD_URLS");
    elf_version(EV_CURRENT);

    if (!read_report(report_path)) {
        fprintf(stderr, "%s: cannot read %s\n", PROGRAM, report_path);
        return 1;
    }
    if (!report.has_dump) {
        fprintf(stderr, "%s: %s holds no stack dump\n", PROGRAM, report_path);
        return 1;
    }
    if (report.cut_in_dump)
        fprintf(stderr,
                "%s: %s ends inside its stack dump; without its module list only the\n"
                "addresses in fixed-address executables named on the command line are found\n",
                PROGRAM, report_path);
    for (int i = first + 1; i < argc; i++) {
        if (binary_count == MAX_BINARIES) {
            fprintf(stderr, "%s: more than %d binaries; the rest are ignored\n", PROGRAM,
                    MAX_BINARIES);
            break;
        }
        Binary *binary = &binaries[binary_count];
        binary->path = argv[i];
        if (file_build_id(argv[i], binary->build_id, sizeof binary->build_id))
            binary_count++;
        else
            fprintf(stderr, "%s: %s has no build-id; ignored\n", PROGRAM, argv[i]);
    }

    static const Dwfl_Callbacks callbacks = {
        .find_elf = find_no_elf,
        .find_debuginfo = find_debug_file,
        .section_address = dwfl_offline_section_address,
        .debuginfo_path = NULL,
    };
    Dwfl *dwfl = dwfl_begin(&callbacks);
    if (dwfl != NULL) {
        dwfl_report_begin(dwfl);
        for (int i = 0; i < report.module_count; i++) {
            ReportModule *module = &report.modules[i];
            find_module_file(module);
            // Opened here, as a regular file; libdwfl takes the descriptor.
            int fd = module->file[0] != '\0' ? open_named_file(module->file) : -1;
            if (fd >= 0 && dwfl_report_elf(dwfl, module->path, module->file, fd,
                                           module->load_address, false) == NULL)
                fprintf(stderr, "%s: %s: %s\n", PROGRAM, module->file, dwfl_errmsg(-1));
        }
        // Without a module list the named binaries are taken where they
        // were linked to lie; that is right for fixed-address executables.
        for (int i = 0; report.module_count == 0 && i < binary_count; i++) {
            int fd = open_named_file(binaries[i].path);
            if (fd >= 0 && dwfl_report_elf(dwfl, binaries[i].path, binaries[i].path, fd, 0,
                                           false) == NULL)
                close(fd);
        }
        dwfl_report_end(dwfl, NULL, NULL);
    }
    for (int i = 0; i < report.address_count; i++)
        print_frame(dwfl, i, report.addresses[i]);
    print_rest(dwfl);
    dwfl_end(dwfl);
    free(report.lines);
    free(report.text);
    return 0;
}
