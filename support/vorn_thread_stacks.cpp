/* Every thread's stack for the crash report: see vorn_thread_stacks.h.
 *
 * A record goes through these states. The owner fills in a thread's id and
 * name, publishes the record (slot_count), marks it ASKED and sends the
 * signal; the thread takes it (ASKED -> WALKING), walks, and hands it back
 * (DONE). At the deadline the owner gives up what is still ASKED (GAVE_UP:
 * a late answer then writes nothing) and reads only what is DONE. */
#include "vorn_thread_stacks.h"
#include "vorn_clock.h"
#include "vorn_report_text.h"
#include "vorn_stack_walk.h"

#include <errno.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum {
    MAX_THREADS = 256, // records set aside; more threads are listed without stacks
    NAME_SIZE = 16,    // a thread's name as the kernel keeps it, with its terminator
    PROC_BUFFER_SIZE = 4096,
    POLL_NS = 1000000,
    // A thread that blocks the signal may only be passing through a handler
    // (or the sanitizer's wrapper of one): it is looked at again this long.
    RECHECK_MS = 50,
};

enum RecordState { NOT_ASKED, ASKED, WALKING, DONE, GAVE_UP };

/* Why a thread has no stack in the report. */
enum NoStack { HAS_STACK, BLOCKS_SIGNAL, NO_ANSWER, ENDED, NO_SIGNAL };

struct ThreadRecord {
    pid_t id;
    int state; // a RecordState, changed atomically
    NoStack why;
    char name[NAME_SIZE];
    StackRecord stack;
    sigjmp_buf escape; // back into the walk, when it faults
};

static ThreadRecord *records; // record_capacity of them, mapped at start-up
static int record_capacity;
static int record_count; // published with release, read with acquire
static ThreadRecord own_record_only; // where no memory could be mapped
static int ask_signal;
static long collect_ms;

/* ---- the files of /proc/self/task ---- */

/* "/proc/self/task/<id>/<file>", or "/proc/self/task" for id 0. */
static void task_path(char *path, size_t size, pid_t id, const char *file)
{
    static const char base[] = "/proc/self/task";
    size_t n = 0;
    for (const char *p = base; *p != '\0' && n + 1 < size; p++)
        path[n++] = *p;
    if (id > 0) {
        char digits[12];
        int count = 0;
        for (unsigned long value = (unsigned long)id; value != 0; value /= 10)
            digits[count++] = (char)('0' + value % 10);
        if (n + 1 < size)
            path[n++] = '/';
        while (count > 0 && n + 1 < size)
            path[n++] = digits[--count];
        if (n + 1 < size)
            path[n++] = '/';
        for (const char *p = file; *p != '\0' && n + 1 < size; p++)
            path[n++] = *p;
    }
    path[n] = '\0';
}

/* Reads up to size - 1 bytes of a thread's file into buffer, terminated;
 * false when it cannot be read. */
static bool read_task_file(pid_t id, const char *file, char *buffer, size_t size)
{
    char path[64];
    task_path(path, sizeof path, id, file);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t used = 0;
    while (used < size - 1) {
        ssize_t n = read(fd, buffer + used, size - 1 - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += (size_t)n;
    }
    close(fd);
    buffer[used] = '\0';
    return used > 0;
}

/* The thread's name as pthread_setname_np sets it ("comm"); its bytes that
 * would break the report's lines become "?". */
static void read_thread_name(pid_t id, char name[NAME_SIZE])
{
    if (!read_task_file(id, "comm", name, NAME_SIZE))
        name[0] = '\0';
    for (char *c = name; *c != '\0'; c++) {
        if (*c == '\n' && c[1] == '\0')
            *c = '\0';
        else if ((unsigned char)*c < ' ' || *c == '"' || *c == 0x7f)
            *c = '?';
    }
}

/* True when the thread blocks the signal, from the "SigBlk:" line of its
 * status: the mask in hex, signal n in bit n - 1. */
static bool blocks_signal(pid_t id, int number)
{
    static char status[PROC_BUFFER_SIZE];
    if (!read_task_file(id, "status", status, sizeof status))
        return false;
    static const char label[] = "\nSigBlk:";
    const char *p = status;
    for (; *p != '\0'; p++) {
        size_t i = 0;
        while (label[i] != '\0' && p[i] == label[i])
            i++;
        if (label[i] == '\0') {
            p += i;
            break;
        }
    }
    while (*p == ' ' || *p == '\t')
        p++;
    const char *digits = p;
    while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))
        p++;
    // The mask's last digit holds signals 1 to 4; digit k from the end, 4k+1 to 4k+4.
    long from_end = (number - 1) / 4;
    if (p - digits <= from_end)
        return false;
    char digit = p[-1 - from_end];
    int value = digit <= '9' ? digit - '0' : digit - 'a' + 10;
    return (value >> ((number - 1) % 4) & 1) != 0;
}

/* getdents64's record of a directory entry. */
struct DirectoryEntry {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

/* Calls visit for each thread of the process, in the order of its task
 * directory; getdents64 rather than readdir, which allocates. */
static void for_each_thread(void (*visit)(pid_t id, void *data), void *data)
{
    char path[64];
    task_path(path, sizeof path, 0, "");
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    static char entries[PROC_BUFFER_SIZE] __attribute__((aligned(8)));
    for (;;) {
        long n = syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const DirectoryEntry *entry = (const DirectoryEntry *)(entries + at);
            at += entry->length;
            long id = 0;
            const char *c = entry->name;
            for (; *c >= '0' && *c <= '9'; c++)
                id = id * 10 + (*c - '0');
            if (*c == '\0' && id > 0)
                visit((pid_t)id, data);
        }
    }
    close(fd);
}

static ThreadRecord *record_of(pid_t id)
{
    int count = records ? __atomic_load_n(&record_count, __ATOMIC_ACQUIRE) : 0;
    for (int i = 0; i < count; i++) {
        if (records[i].id == id)
            return &records[i];
    }
    return nullptr;
}

/* ---- asking and answering ---- */

/* Walks the calling thread's stack into its record; a fault in the walk
 * comes back here through thread_stacks_escape. */
static void walk_into(ThreadRecord *record)
{
    if (sigsetjmp(record->escape, 1) == 0)
        stack_walk_from_signal(&record->stack);
    else
        record->stack.cut = true;
}

/* The handler of the asking signal, on the thread asked. */
static void answer_request(int, siginfo_t *info, void *)
{
    int saved_errno = errno;
    if (info->si_code == SI_TKILL && info->si_pid == getpid()) {
        ThreadRecord *record = record_of(gettid());
        int asked = ASKED;
        if (record != nullptr && __atomic_compare_exchange_n(&record->state, &asked, WALKING, false,
                                                             __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
            walk_into(record);
            __atomic_store_n(&record->state, DONE, __ATOMIC_RELEASE);
        }
    }
    errno = saved_errno;
}

static bool is_ours(int number)
{
    struct sigaction current;
    return sigaction(number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
           current.sa_sigaction == answer_request;
}

/* The highest real-time signal nothing uses, with answer_request installed;
 * 0 when every one is taken. */
static int take_free_signal(void)
{
    for (int number = SIGRTMAX; number >= SIGRTMIN; number--) {
        struct sigaction current;
        if (sigaction(number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_sigaction = answer_request;
        // Restarting what can be restarted. On the thread's own stack, not
        // its signal stack: a game's signal stack may be too small for the
        // unwinder, and a fault there could not be handled, while running
        // out of the thread's stack only ends the walk (a fault in the walk
        // comes back through thread_stacks_escape). Nothing interrupts the
        // walk but a fault in it.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&action.sa_mask);
        static const int faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
        for (int fault : faults)
            sigdelset(&action.sa_mask, fault);
        if (sigaction(number, &action, nullptr) == 0)
            return number;
    }
    return 0;
}

void thread_stacks_prepare(void)
{
    if (records == nullptr) {
        void *memory = mmap(nullptr, MAX_THREADS * sizeof(ThreadRecord), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        bool mapped = memory != MAP_FAILED;
        records = mapped ? (ThreadRecord *)memory : &own_record_only;
        record_capacity = mapped ? MAX_THREADS : 1;
    }
    stack_walk_prepare();
    if (ask_signal == 0 || !is_ours(ask_signal))
        ask_signal = take_free_signal();
}

int thread_stacks_ask_signal(void)
{
    return ask_signal;
}

void thread_stacks_escape(pid_t self)
{
    ThreadRecord *record = record_of(self);
    if (record != nullptr && __atomic_load_n(&record->state, __ATOMIC_ACQUIRE) == WALKING)
        siglongjmp(record->escape, 1);
}

static ThreadRecord *add_record(pid_t id)
{
    int count = __atomic_load_n(&record_count, __ATOMIC_RELAXED);
    if (count == record_capacity)
        return nullptr;
    ThreadRecord *record = &records[count];
    record->id = id;
    record->state = NOT_ASKED;
    record->why = HAS_STACK;
    read_thread_name(id, record->name);
    __atomic_store_n(&record_count, count + 1, __ATOMIC_RELEASE);
    return record;
}

/* Sends the signal to the record's thread, unless it blocks it. */
static void ask(ThreadRecord *record)
{
    if (ask_signal == 0) {
        record->why = NO_SIGNAL;
    } else if (blocks_signal(record->id, ask_signal)) {
        record->why = BLOCKS_SIGNAL;
    } else {
        record->why = HAS_STACK;
        __atomic_store_n(&record->state, ASKED, __ATOMIC_RELEASE);
        if (tgkill(getpid(), record->id, ask_signal) != 0) {
            __atomic_store_n(&record->state, NOT_ASKED, __ATOMIC_RELAXED);
            record->why = ENDED;
        }
    }
}

/* for_each_thread's visit: each thread but the owner is asked. */
static void ask_thread(pid_t id, void *owner)
{
    if (id == *(const pid_t *)owner)
        return;
    ThreadRecord *record = add_record(id);
    if (record != nullptr)
        ask(record);
}

/* Asks again each thread that blocked the signal; true while one still does. */
static bool ask_those_that_blocked(void)
{
    bool blocked = false;
    for (int i = 1; i < record_count; i++) {
        if (records[i].why == BLOCKS_SIGNAL) {
            ask(&records[i]);
            blocked |= records[i].why == BLOCKS_SIGNAL;
        }
    }
    return blocked;
}

/* True while an asked thread has not answered. */
static bool answers_outstanding(void)
{
    for (int i = 1; i < record_count; i++) {
        int state = __atomic_load_n(&records[i].state, __ATOMIC_ACQUIRE);
        if (state == ASKED || state == WALKING)
            return true;
    }
    return false;
}

void thread_stacks_collect(pid_t self)
{
    if (records == nullptr)
        return;
    long start = clock_monotonic_ms();
    ThreadRecord *own = add_record(self);
    own->state = WALKING;
    walk_into(own);
    __atomic_store_n(&own->state, DONE, __ATOMIC_RELEASE);

    if (ask_signal != 0 && !is_ours(ask_signal))
        ask_signal = take_free_signal(); // the game took it over meanwhile
    for_each_thread(ask_thread, &self);
    for (;;) {
        long waited = clock_monotonic_ms() - start;
        bool rechecking = waited < RECHECK_MS && ask_those_that_blocked();
        if ((!rechecking && !answers_outstanding()) || waited >= ANSWER_MS)
            break;
        struct timespec pause = {0, POLL_NS};
        nanosleep(&pause, nullptr);
    }
    for (int i = 1; i < record_count; i++) {
        int asked = ASKED;
        __atomic_compare_exchange_n(&records[i].state, &asked, GAVE_UP, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_ACQUIRE);
        if (asked != DONE && records[i].why == HAS_STACK)
            records[i].why = NO_ANSWER;
    }
    collect_ms = clock_monotonic_ms() - start;
}

static bool has_stack(const ThreadRecord *record)
{
    return record->why == HAS_STACK && __atomic_load_n(&record->state, __ATOMIC_ACQUIRE) == DONE;
}

const StackRecord *thread_stacks_own(void)
{
    return records != nullptr && record_count > 0 && has_stack(&records[0]) ? &records[0].stack
                                                                             : nullptr;
}

bool thread_stacks_hold(uintptr_t start, uintptr_t end)
{
    for (int i = 0; records != nullptr && i < record_count; i++) {
        if (has_stack(&records[i]) && stack_record_holds(&records[i].stack, start, end))
            return true;
    }
    return false;
}

/* ---- the report's thread list ---- */

/* "Thread <id> "<name>"" */
static void add_thread(ReportLine *line, pid_t id, const char *name)
{
    report_add_text(line, "Thread ");
    report_add_decimal(line, id);
    report_add_text(line, " \"");
    report_add_text(line, name);
    report_add_char(line, '"');
}

static void add_why(ReportLine *line, NoStack why)
{
    report_add_text(line, ": no stack (");
    switch (why) {
    case BLOCKS_SIGNAL:
        report_add_text(line, "it blocks signal ");
        report_add_decimal(line, ask_signal);
        report_add_text(line, ", with which its stack is asked for");
        break;
    case NO_ANSWER:
        report_add_text(line, "no answer within ");
        report_add_decimal(line, ANSWER_MS);
        report_add_text(line, " ms");
        break;
    case ENDED: report_add_text(line, "it ended meanwhile"); break;
    case NO_SIGNAL: report_add_text(line, "no real-time signal was free to ask for it"); break;
    case HAS_STACK: break;
    }
    report_add_text(line, ")\n");
}

static void write_record(int fd, const ThreadRecord *record, bool owner)
{
    static ReportLine line;
    line.length = 0;
    add_thread(&line, record->id, record->name);
    if (!has_stack(record)) {
        add_why(&line, record->why == HAS_STACK ? NO_ANSWER : record->why);
        report_write_line(fd, &line);
        return;
    }
    report_add_text(&line, owner ? " (crashed):\n{\n" : ":\n{\n");
    report_write_line(fd, &line);
    report_write_stack_record(fd, &record->stack);
    report_write_text(fd, "}\n");
}

/* The threads the records do not hold: started while the report was made,
 * or more than there is room for. With fd -1 they are only counted. */
struct Unrecorded {
    int fd;
    int count;
};

static void visit_unrecorded(pid_t id, void *data)
{
    Unrecorded *unrecorded = (Unrecorded *)data;
    if (record_of(id) != nullptr)
        return;
    unrecorded->count++;
    if (unrecorded->fd < -1)
        return;
    static ReportLine line;
    line.length = 0;
    char name[NAME_SIZE];
    read_thread_name(id, name);
    add_thread(&line, id, name);
    report_add_text(&line, record_count == record_capacity
                               ? ": no stack (more threads than the report has room for)\n"
                               : ": no stack (it started while the report was made)\n");
    report_write_line(unrecorded->fd, &line);
}

void report_write_threads(int fd)
{
    if (records == nullptr) {
        report_write_text(fd, "Threads: none listed, no memory was set aside for them\n");
        return;
    }
    Unrecorded counted = {-2, 0};
    for_each_thread(visit_unrecorded, &counted);
    static ReportLine line;
    line.length = 0;
    report_add_text(&line, "Threads: ");
    report_add_decimal(&line, record_count + counted.count);
    report_add_text(&line, ", stacks taken in ");
    report_add_decimal(&line, collect_ms);
    report_add_text(&line, " ms\n");
    report_write_line(fd, &line);
    for (int i = 0; i < record_count; i++)
        write_record(fd, &records[i], i == 0);
    Unrecorded listed = {fd, 0};
    for_each_thread(visit_unrecorded, &listed);
}
