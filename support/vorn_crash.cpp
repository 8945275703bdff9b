/* Crash handling: hang-up, quit, abort and the faults (segmentation fault,
 * bus error, illegal instruction, arithmetic exception) end in one handler
 * that writes a report to stack-trace.txt in the preference directory and
 * to standard error, runs the game's cleanup callback and ends the process -
 * after an abort or a fault by handing it over to the support tool.
 *
 * A crash's report holds, in this order: its headline, the game and the
 * build; the stack dump of the thread that crashed; the modules the report's
 * addresses lie in; what the fault was (vorn_fault.cpp) and the time
 * (vorn_clock.cpp); that thread's registers; every thread of the process
 * with its stack (vorn_thread_stacks.cpp, both ends of a deep one kept by
 * vorn_stack_walk.cpp); after an abort, the C library's message
 * (vorn_abort_message.cpp); and where to send it. Games and tools read the
 * first lines as they always were; the later sections only follow them.
 *
 * The handler may interrupt anything, malloc and stdio included, so
 * everything it does itself is async-signal-safe: texts are put together in
 * fixed buffers and written with write(2) (vorn_report_text.cpp), the loaded
 * modules come from /proc/self/maps and the images mapped in memory
 * (vorn_modules.cpp), and what other threads need is set aside at start-up.
 *
 * Threads: the first thread that enters the handler owns it until the
 * process ends. Any other thread that enters meanwhile (its own fault, or a
 * hang-up, quit, terminate or interrupt sent to it) waits in the handler with
 * every signal blocked but the one that asks for its stack, and never ends
 * the process itself, so there is one report and one ending. The owner keeps
 * those four blocked while it handles; a fault or an abort in its own cleanup
 * takes the short path. A watchdog (a process of its own, vorn_watchdog.cpp)
 * cuts short a cleanup that never returns. The tools themselves are started
 * by vorn_tools.cpp.
 *
 * VORN_CRASH_HANDLER=off in the environment at start-up installs nothing:
 * the process then ends by its signals, as a debugger or a core dump
 * expects. */
#include "vorn.h"
#include "vorn_abort_message.h"
#include "vorn_clock.h"
#include "vorn_fault.h"
#include "vorn_file.h"
#include "vorn_maker.h"
#include "vorn_modules.h"
#include "vorn_report_text.h"
#include "vorn_text.h"
#include "vorn_thread_stacks.h"
#include "vorn_watchdog.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h> // rename
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

enum {
    PATH_SIZE = 4096,
    ALTERNATE_STACK_SIZE = 1024 * 1024, // the game's cleanup callback runs on it too
    CLEANUP_SECONDS = 5, // the watchdog's time for the cleanup and the exit handlers
};

static const char REPORT_NAME[] = "/stack-trace.txt";
static const char KEPT_REPORT_SUFFIX[] = ".1";
static const char HANDLER_SWITCH[] = "VORN_CRASH_HANDLER";

// The thread id of the handler's owner; 0 until a signal first reaches it.
static pid_t handler_owner;
static volatile sig_atomic_t first_signal;
static volatile sig_atomic_t run_support_tool;
static void (*cleanup_callback)(void);
static char report_path[PATH_SIZE];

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
    report_write_text(fd, vorn_getgamedescription(), "\n");
    static ReportLine line;
    line.length = 0;
    report_add_text(&line, "Built with glibc-");
    report_add_decimal(&line, 2);
    report_add_char(&line, '.');
    report_add_decimal(&line, 1);
    report_add_text(&line, " on ");
    report_add_text(&line, vorn_getarch());
    report_add_char(&line, '\n');
    report_write_line(fd, &line);
}

/* What the handler found out about a crash before it writes the report. */
struct Crash {
    int signal_number;
    const siginfo_t *info;
    const void *context;
    char time[UTC_TEXT_SIZE];
};

static Crash crash;

/* The stack of the thread that crashed as the dump has always given it (up
 * to 64 addresses, where the fault struck first), then the modules that the
 * addresses of the whole report lie in. */
static void write_stack_dump(int fd)
{
    report_write_text(fd, "Stack dump:\n");
    report_write_text(fd, "{\n");
    const StackRecord *own = thread_stacks_own();
    for (int i = 0; own != NULL && i < own->near_count; i++)
        report_write_address(fd, own->near[i]);
    report_write_text(fd, "}\n");
    report_write_text(fd, "Modules:\n");
    report_write_text(fd, "{\n");
    report_write_modules(fd, thread_stacks_hold);
    report_write_text(fd, "}\n");
}

/* The sections after the module list, for a crash. */
static void write_crash_details(int fd)
{
    report_write_fault(fd, crash.signal_number, crash.info, crash.context, crash.time);
    report_write_registers(fd, crash.context);
    report_write_threads(fd);
    if (crash.signal_number == SIGABRT)
        report_write_abort_message(fd);
    report_write_text(fd, "Support: ", VORN_SUPPORT_EMAIL);
    report_write_text(fd, "\n");
}

/* The report's own lines, by signal; a fault and an abort carry the stacks. */
static void write_report(int fd)
{
    int signal_number = crash.signal_number;
    report_write_text(fd, "\n");
    const char *headline = fault_headline(signal_number);
    if (headline != NULL || signal_number == SIGABRT) {
        report_write_text(fd, headline ? headline : "BUG!  Exception triggered, cleaning up.\n");
        write_identity(fd);
        write_stack_dump(fd);
        write_crash_details(fd);
        run_support_tool = 1;
        report_write_stderr(headline ? "Please send a full bug report,\n"
                                     : "Please send the text of the failed assertion,\n");
        report_write_stderr("along with the contents of autosave to: ");
        report_write_stderr(VORN_SUPPORT_EMAIL);
        report_write_stderr("\n");
        return;
    }
    switch (signal_number) {
    case SIGHUP: report_write_text(fd, "Hangup signal caught, cleaning up.\n"); break;
    case SIGQUIT: report_write_text(fd, "Interrupt signal caught, cleaning up.\n"); break;
    default: {
        static ReportLine line;
        line.length = 0;
        report_add_text(&line, "Unknown signal (");
        report_add_decimal(&line, signal_number);
        report_add_text(&line, ") caught, cleaning up.\n");
        report_write_line(fd, &line);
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
 * on, and a crash report that cannot be kept is never overwritten. The new
 * report then goes to a fresh name beside it ("stack-trace.txt.new",
 * ".new.2", ...), which replaces path, so that the support tool is given the
 * report written. */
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
 * the process; no signal reaches it any more but the one that asks for its
 * stack, which it answers and comes back. */
[[noreturn]] static void wait_for_the_end(void)
{
    sigset_t all_but_asking;
    sigfillset(&all_but_asking);
    if (thread_stacks_ask_signal() != 0)
        sigdelset(&all_but_asking, thread_stacks_ask_signal());
    for (;;)
        sigsuspend(&all_but_asking);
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

/* What a crash's report needs before it is written: the time and every
 * thread's stack, this one's first (the modules are listed for all). */
static void look_at_the_crash(int signal_number, const siginfo_t *info, const void *context)
{
    crash.signal_number = signal_number;
    crash.info = info;
    crash.context = context;
    clock_utc_text(crash.time);
    thread_stacks_collect(gettid());
}

/* The first signal: the report, the cleanup, the ending. */
[[noreturn]] static void handle_first_signal(int signal_number, const siginfo_t *info,
                                             void *context)
{
    first_signal = signal_number;
    hold_terminate_and_interrupt();
    set_owner_mask();
    bool with_stack = fault_headline(signal_number) != NULL || signal_number == SIGABRT;
    crash.signal_number = signal_number;
    if (with_stack)
        look_at_the_crash(signal_number, info, context);
    int fd = open_report();
    write_report(fd);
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
        report_write_stderr("Failed assertion in cleanup -- aborting\n");
    else if (fault_headline(signal_number) == NULL)
        report_write_stderr("Caught signal in cleanup -- aborting\n");
    end_process(signal_number, false);
}

static void crash_signal_handler(int signal_number, siginfo_t *info, void *context)
{
    // A fault while this thread walks its own stack ends that walk, no more.
    pid_t self = gettid();
    thread_stacks_escape(self);
    // The first thread to get here owns the handler until the process ends.
    pid_t owner = 0;
    if (__atomic_compare_exchange_n(&handler_owner, &owner, self, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST))
        handle_first_signal(signal_number, info, context);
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

/* True when the environment asks for no crash handler at all. */
static bool handler_switched_off(void)
{
    const char *value = getenv(HANDLER_SWITCH);
    return value != NULL && strcmp(value, "off") == 0;
}

void vorn_initsignals(void)
{
    if (handler_switched_off())
        return;
    thread_stacks_prepare(); // the unwinder is loaded now, not in the handler

    abort_message_look_up();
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
