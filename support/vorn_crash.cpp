/* Crash handling: hang-up, quit, abort and the faults (segmentation fault,
 * bus error, illegal instruction, arithmetic exception) end in one handler
 * that writes a short report to stack-trace.txt in the preference directory
 * and to standard error, runs the game's cleanup callback and ends the
 * process - after an abort or a fault by handing it over to the support
 * tool.
 *
 * The handler may interrupt anything, malloc and stdio included, so
 * everything it does itself is async-signal-safe: texts are put together by
 * the small routines below in fixed buffers and written with write(2), the
 * loaded modules come from /proc/self/maps and the images mapped in memory.
 *
 * Threads: the first thread that enters the handler owns it until the
 * process ends. Any other thread that enters meanwhile (its own fault, or a
 * hang-up, quit, terminate or interrupt sent to it) waits in the handler with
 * every signal blocked and never ends the process itself, so there is one
 * report and one ending. The owner keeps those four blocked while it
 * handles; a fault or an abort in its own cleanup takes the short path. A
 * watchdog (a process of its own, vorn_watchdog.cpp) cuts short a cleanup
 * that never returns. The tools themselves are started by vorn_tools.cpp. */
#include "vorn.h"
#include "vorn_file.h"
#include "vorn_maker.h"
#include "vorn_text.h"
#include "vorn_watchdog.h"

#include <elf.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h> // rename
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

enum {
    REPORT_TEXT_SIZE = 4096,
    PATH_SIZE = 4096,
    STACK_CAPACITY = 64,
    SKIPPED_FRAMES = 2,    // the handler itself and the kernel's signal trampoline
    ALTERNATE_STACK_SIZE = 1024 * 1024, // the game's cleanup callback runs on it too
    MAPS_BUFFER_SIZE = 16384,           // longer than any line of /proc/self/maps
    BUILD_ID_CAPACITY = 64,
    CLEANUP_SECONDS = 5, // the watchdog's time for the cleanup and the exit handlers
};

static const char REPORT_NAME[] = "/stack-trace.txt";
static const char KEPT_REPORT_SUFFIX[] = ".1";

// The thread id of the handler's owner; 0 until a signal first reaches it.
static pid_t handler_owner;
static volatile sig_atomic_t first_signal;
static volatile sig_atomic_t run_support_tool;
static void (*cleanup_callback)(void);
static char report_path[PATH_SIZE];

/* ---- Report text without the standard library's formatting ---- */

/* One piece of report text, cut to fit its buffer. */
struct ReportLine {
    char text[REPORT_TEXT_SIZE];
    size_t length;
};

static void add_char(ReportLine *line, char c)
{
    if (line->length < sizeof line->text - 1)
        line->text[line->length++] = c;
}

static void add_text(ReportLine *line, const char *text)
{
    while (*text != '\0')
        add_char(line, *text++);
}

static void add_decimal(ReportLine *line, long value)
{
    char digits[24];
    int n = 0;
    unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        add_char(line, '-');
    while (n > 0)
        add_char(line, digits[--n]);
}

static const char HEX_DIGITS[] = "0123456789abcdef";

/* An address as printf's "%p" writes it: "0x" and lower-case digits, or "(nil)". */
static void add_pointer(ReportLine *line, uintptr_t value)
{
    if (value == 0) {
        add_text(line, "(nil)");
        return;
    }
    char digits[2 * sizeof value];
    int n = 0;
    for (; value != 0; value >>= 4)
        digits[n++] = HEX_DIGITS[value & 0xf];
    add_text(line, "0x");
    while (n > 0)
        add_char(line, digits[--n]);
}

static void add_hex_bytes(ReportLine *line, const unsigned char *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        add_char(line, HEX_DIGITS[bytes[i] >> 4]);
        add_char(line, HEX_DIGITS[bytes[i] & 0xf]);
    }
}

static void write_all(int fd, const char *text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

/* One piece of report text: to the report file when it is open, and always
 * to standard error. */
static void write_report_line(int fd, const ReportLine *line)
{
    if (line->length == 0)
        return;
    if (fd >= 0)
        write_all(fd, line->text, line->length);
    write_all(2, line->text, line->length);
}

static void write_report_text(int fd, const char *first, const char *second = "")
{
    static ReportLine line; // static: the handler may be on the small alternate stack
    line.length = 0;
    add_text(&line, first);
    add_text(&line, second);
    write_report_line(fd, &line);
}

static void write_stderr(const char *text)
{
    write_all(2, text, strlen(text));
}

/* ---- The loaded modules that the stack dump's addresses fall in ---- */

/* One line of /proc/self/maps. */
struct Mapping {
    uintptr_t start, end, offset;
    bool readable, executable;
    const char *path; // empty for anonymous memory
};

/* The scan of /proc/self/maps for the modules of the dump. */
struct ModuleScan {
    int fd;
    const uintptr_t *addresses;
    int address_count;
    // The mapping at file offset 0 seen last: where a module's ELF header lies.
    uintptr_t image_start, image_end;
    bool image_readable;
    char image_path[PATH_SIZE];
    uintptr_t last_written; // load address of the module written last
};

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
    add_char(&line, '\t');
    add_pointer(&line, load);
    add_char(&line, ' ');
    if (id_size > 0)
        add_hex_bytes(&line, id, id_size);
    else
        add_char(&line, '-');
    add_char(&line, ' ');
    write_report_line(fd, &line);
    write_report_text(fd, path);
    write_report_text(fd, "\n");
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
    if (!mapping->executable)
        return;
    bool hit = false;
    for (int i = 0; i < scan->address_count && !hit; i++)
        hit = scan->addresses[i] >= mapping->start && scan->addresses[i] < mapping->end;
    if (!hit)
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

/* Writes one line for each module that holds one of the addresses, in the
 * order of /proc/self/maps (ascending addresses). Reading that file at the
 * time of the crash sees every module, also those loaded late, and needs
 * neither allocation nor the dynamic loader's lock. */
static void write_modules(int report_fd, const uintptr_t *addresses, int count)
{
    static ModuleScan scan;
    scan.fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (scan.fd < 0)
        return;
    scan.addresses = addresses;
    scan.address_count = count;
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

/* ---- The report ---- */

/* The signals of a fault in the program itself: reported with a stack dump
 * and handed over to the support tool. */
static const char *fault_headline(int signal_number)
{
    switch (signal_number) {
    case SIGSEGV: return "BUG! (Segmentation Fault)  Going down hard...\n";
    case SIGBUS: return "BUG! (Bus Error)  Going down hard...\n";
    case SIGILL: return "BUG! (Illegal Instruction)  Going down hard...\n";
    case SIGFPE: return "BUG! (Floating Point Exception)  Going down hard...\n";
    default: return NULL;
    }
}

static void write_identity(int fd)
{
    write_report_text(fd, vorn_getgamedescription(), "\n");
    static ReportLine line;
    line.length = 0;
    add_text(&line, "Built with glibc-");
    add_decimal(&line, 2);
    add_char(&line, '.');
    add_decimal(&line, 1);
    add_text(&line, " on ");
    add_text(&line, vorn_getarch());
    add_char(&line, '\n');
    write_report_line(fd, &line);
}

/* Where the fault struck, from the machine state the kernel saved; 0 where
 * that is not known. */
static uintptr_t fault_address(const void *context)
{
    const ucontext_t *machine = (const ucontext_t *)context;
#if defined(__x86_64__)
    return (uintptr_t)machine->uc_mcontext.gregs[REG_RIP];
#elif defined(__i386__)
    return (uintptr_t)machine->uc_mcontext.gregs[REG_EIP];
#elif defined(__aarch64__)
    return (uintptr_t)machine->uc_mcontext.pc;
#else
    (void)machine;
    return 0;
#endif
}

/* The entries of the stack before the faulting code: the handler and the
 * kernel's signal trampoline, and any frame that a sanitizer's interception
 * of backtrace() adds. */
static int frames_to_skip(void *const *frames, int count, uintptr_t fault)
{
    for (int i = 0; fault != 0 && i < count; i++) {
        if ((uintptr_t)frames[i] == fault)
            return i;
    }
    return SKIPPED_FRAMES;
}

/* The stack as the handler found it, then the modules its addresses lie in.
 * The first address is where the fault struck; the others are return
 * addresses, so the call itself lies one byte before them. */
static void write_stack_dump(int fd, void *const *frames, int count, uintptr_t fault)
{
    static uintptr_t code_addresses[STACK_CAPACITY];
    int code_count = 0;
    int first = frames_to_skip(frames, count, fault);
    write_report_text(fd, "Stack dump:\n");
    write_report_text(fd, "{\n");
    for (int i = first; i < count; i++) {
        static ReportLine line;
        line.length = 0;
        add_char(&line, '\t');
        add_pointer(&line, (uintptr_t)frames[i]);
        add_char(&line, '\n');
        write_report_line(fd, &line);
        code_addresses[code_count++] = (uintptr_t)frames[i] - (i > first ? 1 : 0);
    }
    write_report_text(fd, "}\n");
    write_report_text(fd, "Modules:\n");
    write_report_text(fd, "{\n");
    write_modules(fd, code_addresses, code_count);
    write_report_text(fd, "}\n");
}

/* The report's own lines, by signal; a fault and an abort carry the stack. */
static void write_report(int fd, int signal_number, void *const *frames, int frame_count,
                         uintptr_t fault)
{
    write_report_text(fd, "\n");
    const char *headline = fault_headline(signal_number);
    if (headline != NULL || signal_number == SIGABRT) {
        write_report_text(fd, headline ? headline : "BUG!  Exception triggered, cleaning up.\n");
        write_identity(fd);
        write_stack_dump(fd, frames, frame_count, fault);
        run_support_tool = 1;
        write_stderr(headline ? "Please send a full bug report,\n"
                              : "Please send the text of the failed assertion,\n");
        write_stderr("along with the contents of autosave to: ");
        write_stderr(VORN_SUPPORT_EMAIL);
        write_stderr("\n");
        return;
    }
    switch (signal_number) {
    case SIGHUP: write_report_text(fd, "Hangup signal caught, cleaning up.\n"); break;
    case SIGQUIT: write_report_text(fd, "Interrupt signal caught, cleaning up.\n"); break;
    default: {
        static ReportLine line;
        line.length = 0;
        add_text(&line, "Unknown signal (");
        add_decimal(&line, signal_number);
        add_text(&line, ") caught, cleaning up.\n");
        write_report_line(fd, &line);
        break;
    }
    }
}

/* Opens the report file at path for a new report, and returns its
 * descriptor or -1. A report of a crash (an abort or a fault: it starts with
 * an empty line and "BUG!") is renamed to stack-trace.txt.1 first, so that a
 * hang-up or a quit afterwards cannot wipe it; reports of a hang-up or a
 * quit are simply replaced. Nothing at the name is trusted: a link (symbolic
 * or hard), a pipe or a directory there is never written through or waited
 * on, and a crash
 * report that cannot be kept is never overwritten. The new report then goes
 * to a fresh name beside it ("stack-trace.txt.new", ".new.2", ...), which
 * replaces path, so that the support tool is given the report written. */
static int open_report_file(char *path, size_t size)
{
    enum { FRESH_NAMES = 100 };
    static const char FRESH_SUFFIX[] = ".new";
    int may_replace = 1;
    int fd = vorn_file_open_read(path, -1, VORN_FILE_NOFOLLOW);
    if (fd >= 0) {
        char start[5];
        ssize_t n = read(fd, start, sizeof start);
        close(fd);
        if (n == (ssize_t)sizeof start && memcmp(start, "\nBUG!", sizeof start) == 0) {
            static char kept_path[PATH_SIZE + sizeof KEPT_REPORT_SUFFIX];
            vorn_text_copy(kept_path, sizeof kept_path, path);
            vorn_text_append(kept_path, sizeof kept_path, KEPT_REPORT_SUFFIX);
            may_replace = rename(path, kept_path) == 0;
        }
    }
    fd = may_replace ? vorn_file_create(path, 0644, VORN_FILE_TRUNCATE | VORN_FILE_ONE_NAME) : -1;
    if (fd >= 0 ||
        (may_replace && errno != ELOOP && errno != EISDIR && errno != EINVAL && errno != EMLINK))
        return fd; // written at the name, or no file can be made there at all

    static char fresh[PATH_SIZE];
    size_t length = strlen(path);
    if (length + sizeof FRESH_SUFFIX + 4 > sizeof fresh || length + sizeof FRESH_SUFFIX + 4 > size)
        return -1;
    for (int number = 1; number <= FRESH_NAMES; number++) {
        vorn_text_copy(fresh, sizeof fresh, path);
        vorn_text_append(fresh, sizeof fresh, FRESH_SUFFIX);
        if (number > 1) {
            char digits[5] = {'.', 0, 0, 0, 0};
            int at = 1;
            if (number >= 100)
                digits[at++] = (char)('0' + number / 100);
            if (number >= 10)
                digits[at++] = (char)('0' + number / 10 % 10);
            digits[at] = (char)('0' + number % 10);
            vorn_text_append(fresh, sizeof fresh, digits);
        }
        fd = vorn_file_create(fresh, 0644, VORN_FILE_EXCLUSIVE);
        if (fd >= 0) {
            vorn_text_copy(path, size, fresh);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

/* Sets the report path (stack-trace.txt in the preference path, when that
 * is known), keeps the last crash report and opens the new one; -1 when there
 * is no report file. */
static int open_report(void)
{
    const char *prefs = vorn_getprefpath();
    if (prefs[0] != '\0' && strlen(prefs) + sizeof REPORT_NAME <= sizeof report_path) {
        vorn_text_copy(report_path, sizeof report_path, prefs);
        vorn_text_append(report_path, sizeof report_path, REPORT_NAME);
    }
    int fd = report_path[0] ? open_report_file(report_path, sizeof report_path) : -1;
    if (fd < 0)
        report_path[0] = '\0'; // the support tool is only ever given a report written
    return fd;
}

static void crash_signal_handler(int signal_number, siginfo_t *info, void *context);

/* The signals that may come from outside while the owner handles one: held
 * back until the process ends. Terminate and interrupt are the game's own
 * until a cleanup starts (a desktop's logout, a launcher stopping the game
 * and Ctrl+C send them); then they are held too. */
static const int HELD_SIGNALS[] = {SIGHUP, SIGQUIT, SIGTERM, SIGINT};
/* The signals the owner must still receive: a fault or an abort in its own
 * cleanup, and the watchdog's. A fault that is blocked kills the process. */
static const int OWNER_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

static void install_handler(int signal_number);

/* A thread that is not the owner stays here until the owner replaces or ends
 * the process; no signal reaches it any more. */
[[noreturn]] static void wait_for_the_end(void)
{
    sigset_t everything;
    sigfillset(&everything);
    for (;;)
        sigsuspend(&everything);
}

/* From now on terminate and interrupt wait, as hang-up and quit do: on the
 * owner's thread they are blocked, and another thread that gets one waits in
 * the handler. One the game ignores stays ignored. */
static void hold_terminate_and_interrupt(void)
{
    static const int game_owned[] = {SIGTERM, SIGINT};
    for (int number : game_owned) {
        struct sigaction current;
        if (sigaction(number, NULL, &current) == 0 && current.sa_handler != SIG_IGN)
            install_handler(number);
    }
}

/* The owner's signal mask while it handles: the held signals blocked, the
 * faults and abort let through. */
static void set_owner_mask(void)
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, NULL, &mask);
    for (int held : HELD_SIGNALS)
        sigaddset(&mask, held);
    for (int let_through : OWNER_SIGNALS)
        sigdelset(&mask, let_through);
    pthread_sigmask(SIG_SETMASK, &mask, NULL);
}

/* The support tool starts with what a fresh program expects: no watcher as
 * its child, nothing held back for it, and no signal blocked. */
static void prepare_for_the_tool(void)
{
    watchdog_stop();
    struct sigaction action = {};
    action.sa_handler = SIG_IGN; // discards a pending one
    sigemptyset(&action.sa_mask);
    for (int held : HELD_SIGNALS) {
        sigaction(held, &action, NULL);
        install_handler(held);
    }
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, NULL);
}

/* The handler's ending: the support tool after a crash, else the exit with
 * the signal's number - through exit() (exit handlers run, streams flushed)
 * when normal_exit is set, else at once. */
[[noreturn]] static void end_process(int status, bool normal_exit)
{
    if (run_support_tool) {
        prepare_for_the_tool();
        vorn_runtrovek(report_path);
    }
    if (normal_exit)
        exit(status);
    _exit(status);
}

/* The first signal: the report, the cleanup, the ending. */
[[noreturn]] static void handle_first_signal(int signal_number, void *context)
{
    first_signal = signal_number;
    hold_terminate_and_interrupt();
    set_owner_mask();
    bool with_stack = fault_headline(signal_number) != NULL || signal_number == SIGABRT;
    void *frames[STACK_CAPACITY];
    // backtrace() is not on POSIX's list of async-signal-safe functions, but
    // once its unwinder is loaded (vorn_initsignals does that) it neither
    // allocates nor takes a lock; crash handlers everywhere rely on that.
    int frame_count = with_stack ? backtrace(frames, STACK_CAPACITY) : 0;
    int fd = open_report();
    write_report(fd, signal_number, frames, frame_count, fault_address(context));
    if (fd >= 0)
        close(fd);
    watchdog_start(CLEANUP_SECONDS, run_support_tool, report_path);
    if (cleanup_callback)
        cleanup_callback();
    // A hang-up or a quit ends as a normal exit would: the game's exit
    // handlers run and its streams are flushed. No other thread can reach
    // an ending meanwhile, and the watchdog still covers a handler that hangs.
    end_process(signal_number, !with_stack);
}

/* A signal on the owner's thread while it handles the first: a fault or an
 * abort in the cleanup, or the watchdog's. The process ends at once. */
[[noreturn]] static void handle_later_signal(int signal_number, const siginfo_t *info)
{
    if (watchdog_sent_this(info)) // it has said why
        end_process(first_signal, false);
    if (signal_number == SIGABRT)
        write_stderr("Failed assertion in cleanup -- aborting\n");
    else if (fault_headline(signal_number) == NULL)
        write_stderr("Caught signal in cleanup -- aborting\n");
    end_process(signal_number, false);
}

static void crash_signal_handler(int signal_number, siginfo_t *info, void *context)
{
    // The first thread to get here owns the handler until the process ends.
    pid_t self = gettid();
    pid_t owner = 0;
    if (__atomic_compare_exchange_n(&handler_owner, &owner, self, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST))
        handle_first_signal(signal_number, context);
    if (owner == self)
        handle_later_signal(signal_number, info);
    wait_for_the_end();
}

/* A stack overflow leaves the handler no stack to run on; for faults it gets
 * one of its own, with a guard page below so that it cannot overflow into
 * other memory. Only the pages used are ever backed by memory. An alternate
 * stack the thread has already (the game's own, or ours from an earlier
 * call) is kept when it is large enough. False (with errno) on failure;
 * *mapped is the memory of a new stack, or null when the old one is kept. */
static bool set_up_alternate_stack(char **mapped)
{
    *mapped = NULL;
    stack_t current;
    if (sigaltstack(NULL, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= ALTERNATE_STACK_SIZE)
        return true;
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    char *memory = (char *)mmap(NULL, page + ALTERNATE_STACK_SIZE, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    mprotect(memory, page, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = memory + page;
    stack.ss_size = ALTERNATE_STACK_SIZE;
    if (sigaltstack(&stack, NULL) != 0) {
        int error = errno;
        munmap(memory, page + ALTERNATE_STACK_SIZE);
        errno = error;
        return false;
    }
    *mapped = memory;
    return true;
}

/* A thread's own alternate stack is given back when the thread ends. */
static pthread_key_t thread_stack_key;
static pthread_once_t thread_stack_key_once = PTHREAD_ONCE_INIT;

static void release_thread_stack(void *memory)
{
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, NULL);
    munmap(memory, (size_t)sysconf(_SC_PAGESIZE) + ALTERNATE_STACK_SIZE);
}

static void create_thread_stack_key(void)
{
    pthread_key_create(&thread_stack_key, release_thread_stack);
}

int vorn_initthread(void)
{
    char *memory;
    if (!set_up_alternate_stack(&memory)) {
        perror("vorn_initthread: cannot set up the thread's signal stack");
        return 0;
    }
    if (memory != NULL) {
        pthread_once(&thread_stack_key_once, create_thread_stack_key);
        pthread_setspecific(thread_stack_key, memory);
    }
    return 1;
}

static void install_handler(int signal_number)
{
    struct sigaction action = {};
    action.sa_sigaction = crash_signal_handler;
    // A hang-up or quit cannot interrupt the handler before it has taken its
    // course; the owner keeps them blocked afterwards.
    sigemptyset(&action.sa_mask);
    for (int held : HELD_SIGNALS)
        sigaddset(&action.sa_mask, held);
    // Restarting interrupted calls, as signal() installs a handler; with the
    // machine state, which tells where a fault struck; a fault on the
    // alternate stack, so that a stack overflow is reported too.
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    if (fault_headline(signal_number))
        action.sa_flags |= SA_ONSTACK;
    sigaction(signal_number, &action, NULL);
}

void vorn_initsignals(void)
{
    // backtrace loads its unwinder on first use; do that now, not in the handler.
    void *warm_up[1];
    backtrace(warm_up, 1);
    char *memory;
    set_up_alternate_stack(&memory);
    static const int caught[] = {SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
    for (int signal_number : caught)
        install_handler(signal_number);
}

void vorn_signalcleanup(void (*cleanup)(void))
{
    cleanup_callback = cleanup;
}
