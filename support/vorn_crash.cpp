/* Crash handling: hang-up, quit, abort and segmentation fault end in one
 * handler that writes a short report to stack-trace.txt in the preference
 * directory and to standard error, runs the game's cleanup callback and ends
 * the process - after an abort or a segmentation fault by handing it over to
 * the support tool. The hand-over to the update tool lives here too. */
#include "vorn.h"
#include "vorn_maker.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
    REPORT_TEXT_SIZE = 4096,
    STACK_CAPACITY = 64,
    TOOL_ARGUMENTS = 1024, // the update tool's table, terminating null included
    PRODUCT_ARGUMENTS = 12,
};

static volatile sig_atomic_t in_cleanup;
static volatile sig_atomic_t run_support_tool;
static void (*cleanup_callback)(void);
static char report_path[4096];

static void write_all(int fd, const char *text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

/* One piece of report text: to the report file when it is open, and always
 * to standard error. */
__attribute__((format(printf, 2, 3))) static void write_report_line(int fd, const char *format, ...)
{
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n <= 0)
        return;
    size_t length = (size_t)n < sizeof text ? (size_t)n : sizeof text - 1;
    if (fd >= 0)
        write_all(fd, text, length);
    write_all(2, text, length);
}

static void write_stderr(const char *text)
{
    write_all(2, text, strlen(text));
}

static void write_build_line(int fd)
{
    write_report_line(fd, "Built with glibc-%d.%d on %s\n", 2, 1, vorn_getarch());
}

/* The stack as the handler found it; the first two entries are the handler
 * itself and the kernel's signal trampoline. */
static void write_stack_dump(int fd, void *const *frames, int count)
{
    write_report_line(fd, "Stack dump:\n");
    write_report_line(fd, "{\n");
    for (int i = 2; i < count; i++)
        write_report_line(fd, "\t%p\n", frames[i]);
    write_report_line(fd, "}\n");
}

static void write_report(int fd, int signal_number, void *const *frames, int frame_count)
{
    write_report_line(fd, "\n");
    switch (signal_number) {
    case SIGHUP: write_report_line(fd, "Hangup signal caught, cleaning up.\n"); break;
    case SIGQUIT: write_report_line(fd, "Interrupt signal caught, cleaning up.\n"); break;
    case SIGABRT:
        write_report_line(fd, "BUG!  Exception triggered, cleaning up.\n");
        write_report_line(fd, "%s\n", vorn_getgamedescription());
        write_build_line(fd);
        run_support_tool = 1;
        write_report_line(-1,
                          "Please send the text of the failed assertion,\n"
                          "along with the contents of autosave to: %s\n",
                          VORN_SUPPORT_EMAIL);
        break;
    case SIGSEGV:
        write_report_line(fd, "BUG! (Segmentation Fault)  Going down hard...\n");
        write_report_line(fd, "%s\n", vorn_getgamedescription());
        write_build_line(fd);
        write_stack_dump(fd, frames, frame_count);
        run_support_tool = 1;
        write_report_line(-1,
                          "Please send a full bug report,\n"
                          "along with the contents of autosave to: %s\n",
                          VORN_SUPPORT_EMAIL);
        break;
    default:
        write_report_line(fd, "Unknown signal (%d) caught, cleaning up.\n", signal_number);
        break;
    }
}

static void crash_signal_handler(int signal_number)
{
    void *frames[STACK_CAPACITY];
    int frame_count = signal_number == SIGSEGV ? backtrace(frames, STACK_CAPACITY) : 0;
    if (!in_cleanup) {
        in_cleanup = 1;
        const char *prefs = vorn_getprefpath();
        if (prefs[0] != '\0')
            snprintf(report_path, sizeof report_path, "%s/stack-trace.txt", prefs);
        int fd = report_path[0] ? open(report_path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        write_report(fd, signal_number, frames, frame_count);
        if (fd >= 0)
            close(fd);
        if (cleanup_callback)
            cleanup_callback();
    } else if (signal_number == SIGABRT) {
        write_stderr("Failed assertion in cleanup -- aborting\n");
    } else if (signal_number != SIGSEGV) {
        write_stderr("Caught signal in cleanup -- aborting\n");
    }

    if (run_support_tool)
        vorn_runtrovek(report_path);
    if (signal_number == SIGABRT || signal_number == SIGSEGV)
        _exit(signal_number);
    exit(signal_number);
}

void vorn_initsignals(void)
{
    // backtrace loads its unwinder on first use; do that now, not in the handler.
    void *warm_up[1];
    backtrace(warm_up, 1);
    signal(SIGHUP, crash_signal_handler);
    signal(SIGQUIT, crash_signal_handler);
    signal(SIGABRT, crash_signal_handler);
    signal(SIGSEGV, crash_signal_handler);
}

void vorn_signalcleanup(void (*cleanup)(void))
{
    cleanup_callback = cleanup;
}

/* "--product_name" and the rest: the game's identity and directories, the
 * first twelve arguments of both tools after their own name. */
static int add_product_arguments(const char **args)
{
    const char *pairs[PRODUCT_ARGUMENTS] = {
        "--product_name",  vorn_getgamename(),        "--product_version", vorn_getgameversion(),
        "--product_desc",  vorn_getgamedescription(), "--product_path",    vorn_getdatapath(),
        "--product_prefs", vorn_getprefpath(),        "--product_cdrom",   vorn_getcdrompath(),
    };
    memcpy(args, pairs, sizeof pairs);
    return PRODUCT_ARGUMENTS;
}

/* Replaces the process by a tool found through PATH; ends with -1 when it
 * cannot be started. */
static void run_tool(const char *tool, const char **args)
{
    execvp(tool, (char *const *)args);
    write_stderr("Unable to execute ");
    write_stderr(tool);
    write_stderr(" - exiting\n");
    _exit(-1);
}

void vorn_runtrovek(const char *report)
{
    const char *args[1 + PRODUCT_ARGUMENTS + 3];
    int n = 0;
    args[n++] = "vorn_trovek";
    n += add_product_arguments(args + n);
    if (report && report[0] != '\0') {
        args[n++] = "--stack_trace";
        args[n++] = report;
    }
    args[n] = NULL;
    run_tool("vorn_trovek", args);
}

void vorn_runupdate(int argc, char **argv)
{
    static const char *args[TOOL_ARGUMENTS];
    int n = 0;
    args[n++] = "vorn_update";
    n += add_product_arguments(args + n);
    args[n++] = "--";
    // The program's own command line follows, without the options that asked
    // for the update; what does not fit the table is left out.
    for (int i = 0; i < argc && argv[i] && n < TOOL_ARGUMENTS - 1; i++) {
        if (strcmp(argv[i], "-u") != 0 && strcmp(argv[i], "--update") != 0)
            args[n++] = argv[i];
    }
    args[n] = NULL;
    run_tool("vorn_update", args);
}
