/* vorn-symbolize REPORT [BINARY...]
 *
 * Turns the stack dump of a crash report (stack-trace.txt) into function
 * names and source lines. The report lists, after the dump, the modules its
 * addresses lie in with their load addresses and GNU build-ids; each module's
 * debug information is taken from the binaries named on the command line
 * (matched by build-id), from the module's own file when its build-id still
 * matches, or from /usr/lib/debug/.build-id/. Only this machine's files are
 * read; no debuginfod server is asked. */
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
    MAX_FRAMES = 64, // the crash handler records at most 64
    MAX_MODULES = MAX_FRAMES,
    MAX_BINARIES = 256,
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
    uint64_t addresses[MAX_FRAMES];
    int address_count;
    ReportModule modules[MAX_MODULES];
    int module_count;
    bool has_dump;
};

/* A binary named on the command line. */
struct Binary {
    const char *path;
    char build_id[BUILD_ID_TEXT_SIZE];
};

static Report report;
static Binary binaries[MAX_BINARIES];
static int binary_count;

/* Copies at most size - 1 characters and always terminates. */
static void copy_text(char *dest, size_t size, const char *src)
{
    size_t n = strnlen(src, size - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
}

/* The line without leading blanks and without trailing blanks and line end. */
static char *trim(char *line)
{
    while (*line == ' ' || *line == '\t')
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

/* Reads the first stack dump of the report and the module list after it.
 * Leading blanks are ignored, so a report copied from a mail still reads. */
static bool read_report(const char *path)
{
    int fd = vorn_file_open_read(path, MAX_REPORT_SIZE, 0);
    FILE *in = fd >= 0 ? fdopen(fd, "r") : NULL;
    if (in == NULL) {
        if (fd >= 0)
            close(fd);
        return false;
    }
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
    while (state != DONE && fgets(buffer, sizeof buffer, in) != NULL) {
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
            if (strcmp(line, "}") == 0)
                state = DONE;
            else
                parse_module(line);
            break;
        case DONE: break;
        }
    }
    fclose(in);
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

/* Picks the file whose debug information describes the module: a binary
 * named on the command line with the same build-id, the module's own file
 * when it is still the same build, or the system's debug file for the
 * build-id. */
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
    char own_id[BUILD_ID_TEXT_SIZE];
    if (module->path[0] == '/' &&
        (id[0] == '\0' ? is_regular_file(module->path)
                        : file_build_id(module->path, own_id, sizeof own_id) &&
                              strcmp(own_id, id) == 0)) {
        copy_text(module->file, sizeof module->file, module->path);
        return;
    }
    if (strlen(id) > 2) {
        char debug_file[PATH_SIZE];
        snprintf(debug_file, sizeof debug_file, "%s/%.2s/%s.debug", DEBUG_BUILD_ID_DIR, id, id + 2);
        if (is_regular_file(debug_file)) {
            copy_text(module->file, sizeof module->file, debug_file);
            return;
        }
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

/* The innermost inlined function at an address, or NULL when the address
 * lies in a function's own code. */
static const char *inlined_function_at(Dwfl_Module *module, Dwarf_Addr address)
{
    Dwarf_Addr bias;
    Dwarf_Die *cu = dwfl_module_addrdie(module, address, &bias);
    Dwarf_Die *scopes = NULL;
    int count = cu ? dwarf_getscopes(cu, address - bias, &scopes) : 0;
    const char *name = NULL;
    for (int i = 0; i < count; i++) {
        int tag = dwarf_tag(&scopes[i]);
        if (tag == DW_TAG_inlined_subroutine)
            name = die_function_name(&scopes[i]);
        if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_subprogram)
            break;
    }
    free(scopes);
    return name;
}

/* One line per address: "#N  ADDRESS in FUNCTION at FILE:LINE", or the module
 * and the offset in it where nothing better is known. The first address is
 * where the crash struck; the others are return addresses, whose call lies
 * one byte before them. */
static void print_frame(Dwfl *dwfl, int number)
{
    uint64_t address = report.addresses[number];
    Dwarf_Addr lookup = number == 0 || address == 0 ? address : address - 1;
    printf("#%-3d0x%" PRIx64 " in ", number, address);

    Dwfl_Module *module = dwfl ? dwfl_addrmodule(dwfl, lookup) : NULL;
    const char *symbol = module ? dwfl_module_addrname(module, lookup) : NULL;
    const char *inlined = module ? inlined_function_at(module, lookup) : NULL;
    int line_number = 0;
    Dwfl_Line *line = module ? dwfl_module_getsrc(module, lookup) : NULL;
    const char *source = line ? dwfl_lineinfo(line, NULL, &line_number, NULL, NULL, NULL) : NULL;

    if (inlined) {
        print_name(inlined);
        if (symbol) {
            fputs(" (inlined into ", stdout);
            print_name(symbol);
            fputs(")", stdout);
        }
    } else if (symbol) {
        print_name(symbol);
    }
    if ((inlined || symbol) && source) {
        printf(" at %s:%d\n", source, line_number);
        return;
    }
    const ReportModule *in = report_module_at(lookup);
    if (in == NULL) {
        fputs(inlined || symbol ? "\n" : "??\n", stdout);
        return;
    }
    printf(inlined || symbol ? " (%s+0x%" PRIx64 ")\n" : "%s+0x%" PRIx64 "\n", in->path,
           address - in->load_address);
}

int main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "--help") == 0) {
        fprintf(argc < 2 ? stderr : stdout,
                "Usage: %s REPORT [BINARY...]\n"
                "Prints the function and source line of each address in the stack dump of a\n"
                "crash report. BINARY: a game or library with debug information, used for the\n"
                "module of the report that has the same build-id.\n",
                PROGRAM);
        return argc < 2 ? 2 : 0;
    }
    // Debug information comes from this machine only.
    unsetenv("DEBUGINFOD_URLS");
    elf_version(EV_CURRENT);

    if (!read_report(argv[1])) {
        fprintf(stderr, "%s: cannot read %s\n", PROGRAM, argv[1]);
        return 1;
    }
    if (!report.has_dump) {
        fprintf(stderr, "%s: %s holds no stack dump\n", PROGRAM, argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i++) {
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
        dwfl_report_end(dwfl, NULL, NULL);
    }
    for (int i = 0; i < report.address_count; i++)
        print_frame(dwfl, i);
    dwfl_end(dwfl);
    return 0;
}
