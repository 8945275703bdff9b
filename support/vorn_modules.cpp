/* The crash report's module list: see vorn_modules.h. Reading
 * /proc/self/maps at the time of the crash sees every module, also those
 * loaded late, and needs neither allocation nor the dynamic loader's lock. */
#include "vorn_modules.h"
#include "vorn_report_text.h"
#include "vorn_text.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <unistd.h>

enum {
    PATH_SIZE = 4096,
    MAPS_BUFFER_SIZE = 16384, // longer than any line of /proc/self/maps
    BUILD_ID_CAPACITY = 64,
};

/* One line of /proc/self/maps. */
struct Mapping {
    uintptr_t start, end, offset;
    bool readable, executable;
    const char *path; // empty for anonymous memory
};

/* The scan of /proc/self/maps for the modules of the report. */
struct ModuleScan {
    int fd;
    CodeInRange holds;
    // The mapping at file offset 0 seen last: where a module's ELF header lies.
    uintptr_t image_start, image_end;
    bool image_readable;
    char image_path[PATH_SIZE];
    uintptr_t last_written; // load address of the module written last
};

static const char HEX_DIGITS[] = "0123456789abcdef";
static char maps_buffer[MAPS_BUFFER_SIZE];

static const char *parse_hex(const char *text, uintptr_t *value)
{
    *value = 0;
    for (;; text++) {
        const char *digit = *text ? strchr(HEX_DIGITS, *text) : NULL;
        if (digit == NULL)
            return text;
        *value = *value << 4 | (uintptr_t)(digit - HEX_DIGITS);
    }
}

static const char *skip_field(const char *text)
{
    while (*text != '\0' && *text != ' ')
        text++;
    while (*text == ' ')
        text++;
    return text;
}

/* "start-end perms offset device inode   path" */
static bool parse_mapping(char *line, Mapping *mapping)
{
    const char *p = parse_hex(line, &mapping->start);
    if (*p != '-')
        return false;
    p = parse_hex(p + 1, &mapping->end);
    if (*p != ' ' || strlen(p) < 6)
        return false;
    mapping->readable = p[1] == 'r';
    mapping->executable = p[3] == 'x';
    p = skip_field(p + 1);
    p = parse_hex(p, &mapping->offset);
    p = skip_field(skip_field(skip_field(p))); // to the device, the inode, the path
    // A file replaced since it was loaded shows as "path (deleted)".
    char *path = line + (p - line);
    static const char deleted[] = " (deleted)";
    if (vorn_text_ends_with(path, deleted))
        path[strlen(path) - (sizeof deleted - 1)] = '\0';
    mapping->path = path;
    return true;
}

/* The GNU build-id of the image whose ELF header is mapped at image, read
 * from its note segments in memory; 0 when it has none. Every read stays
 * inside [image, image_end), which is mapped and readable. */
static size_t read_build_id(uintptr_t image, uintptr_t image_end, unsigned char *id,
                            size_t capacity)
{
    size_t image_size = image_end - image;
    ElfW(Ehdr) header;
    if (image_size < sizeof header)
        return 0;
    memcpy(&header, (const void *)image, sizeof header);
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phoff > image_size ||
        (size_t)header.e_phnum * sizeof(ElfW(Phdr)) > image_size - header.e_phoff)
        return 0;
    const char *table = (const char *)image + header.e_phoff;

    // The first loaded segment lies at the image's start; that gives the load bias.
    uintptr_t bias = 0;
    bool found_load = false;
    for (int i = 0; i < header.e_phnum && !found_load; i++) {
        ElfW(Phdr) segment;
        memcpy(&segment, table + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) {
            uintptr_t page_mask = segment.p_align > 1 ? segment.p_align - 1 : 0;
            bias = image - (segment.p_vaddr & ~page_mask);
            found_load = true;
        }
    }
    if (!found_load)
        return 0;

    for (int i = 0; i < header.e_phnum; i++) {
        ElfW(Phdr) segment;
        memcpy(&segment, table + i * sizeof segment, sizeof segment);
        uintptr_t notes = bias + segment.p_vaddr;
        if (segment.p_type != PT_NOTE || notes < image || notes > image_end ||
            segment.p_filesz > image_end - notes)
            continue;
        size_t align = segment.p_align == 8 ? 8 : 4;
        size_t size = segment.p_filesz;
        size_t at = 0;
        while (size - at >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            memcpy(&note, (const char *)notes + at, sizeof note);
            size_t name_at = at + sizeof note;
            size_t desc_at = name_at + ((note.n_namesz + align - 1) & ~(align - 1));
            if (desc_at > size || note.n_descsz > size - desc_at)
                break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                memcmp((const char *)notes + name_at, "GNU", 4) == 0 && note.n_descsz <= capacity) {
                memcpy(id, (const char *)notes + desc_at, note.n_descsz);
                return note.n_descsz;
            }
            at = desc_at + ((note.n_descsz + align - 1) & ~(align - 1));
        }
    }
    return 0;
}

/* "\t<load address> <build-id or -> <path>", written in pieces so that a
 * path of any length the kernel shows (up to 4095 characters) is whole. */
static void write_module_line(int fd, uintptr_t load, const unsigned char *id, size_t id_size,
                              const char *path)
{
    static ReportLine line;
    line.length = 0;
    report_add_char(&line, '\t');
    report_add_pointer(&line, load);
    report_add_char(&line, ' ');
    if (id_size > 0)
        report_add_hex_bytes(&line, id, id_size);
    else
        report_add_char(&line, '-');
    report_add_char(&line, ' ');
    report_write_line(fd, &line);
    report_write_text(fd, path);
    report_write_text(fd, "\n");
}

static void scan_mapping(ModuleScan *scan, const Mapping *mapping, int report_fd)
{
    if (mapping->path[0] == '\0')
        return;
    if (mapping->offset == 0) {
        scan->image_start = mapping->start;
        scan->image_end = mapping->end;
        scan->image_readable = mapping->readable;
        vorn_text_copy(scan->image_path, sizeof scan->image_path, mapping->path);
    }
    if (!mapping->executable || !scan->holds(mapping->start, mapping->end))
        return;

    bool own_image = strcmp(mapping->path, scan->image_path) == 0;
    uintptr_t load = own_image ? scan->image_start : mapping->start - mapping->offset;
    if (load == scan->last_written)
        return;
    scan->last_written = load;
    unsigned char id[BUILD_ID_CAPACITY];
    size_t id_size = own_image && scan->image_readable
                         ? read_build_id(scan->image_start, scan->image_end, id, sizeof id)
                         : 0;
    write_module_line(report_fd, load, id, id_size, mapping->path);
}

void report_write_modules(int report_fd, CodeInRange holds)
{
    static ModuleScan scan;
    scan.fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (scan.fd < 0)
        return;
    scan.holds = holds;
    scan.image_path[0] = '\0';
    scan.last_written = 0;

    size_t used = 0;
    bool discarding = false; // within a line too long for the buffer
    for (;;) {
        ssize_t n = read(scan.fd, maps_buffer + used, sizeof maps_buffer - 1 - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += (size_t)n;
        char *line = maps_buffer;
        char *end_of_line;
        while ((end_of_line = (char *)memchr(line, '\n', used - (line - maps_buffer))) != NULL) {
            *end_of_line = '\0';
            Mapping mapping;
            if (!discarding && parse_mapping(line, &mapping))
                scan_mapping(&scan, &mapping, report_fd);
            discarding = false;
            line = end_of_line + 1;
        }
        used -= (size_t)(line - maps_buffer);
        if (used == sizeof maps_buffer - 1) {
            discarding = true;
            used = 0;
        }
        memmove(maps_buffer, line, used);
    }
    close(scan.fd);
}
