/* The hand-over to the maker's tools: the support tool vorn_trovek and the
 * update tool vorn_update, found through PATH, take the process over with
 * the game's identity and directories as their first arguments.
 *
 * The crash handler starts the support tool from a signal handler, so
 * starting a tool is async-signal-safe: the argument lists are fixed tables,
 * PATH is read from environ and searched by hand, and the tool starts with
 * execve(2). */
#include "vorn.h"
#include "vorn_text.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

extern char **environ;

enum {
    PATH_SIZE = 4096,
    TOOL_ARGUMENTS = 1024, // the update tool's table, terminating null included
    PRODUCT_ARGUMENTS = 12,
};

static void write_stderr(const char *text)
{
    ssize_t ignored = write(2, text, strlen(text));
    (void)ignored;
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

/* The value of an environment variable; getenv itself is not
 * async-signal-safe. */
static const char *environment_value(const char *name)
{
    size_t length = strlen(name);
    for (char **entry = environ; entry && *entry; entry++) {
        if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    }
    return NULL;
}

/* Starts the program at path; a file that the kernel does not run (a script
 * without "#!") runs through the shell, as execvp does it. */
static void exec_program(const char *path, const char **args)
{
    execve(path, (char *const *)args, environ);
    if (errno != ENOEXEC)
        return;
    static const char *shell_args[TOOL_ARGUMENTS + 1];
    int n = 0;
    shell_args[n++] = "/bin/sh";
    shell_args[n++] = path;
    for (int i = 1; args[i] != NULL && n < TOOL_ARGUMENTS; i++)
        shell_args[n++] = args[i];
    shell_args[n] = NULL;
    execve("/bin/sh", (char *const *)shell_args, environ);
}

/* Replaces the process by a tool found through PATH, searched as execvp
 * searches it (an empty element is the current directory), but with
 * execve(2) alone, which may be called from the crash handler. Ends with -1
 * when the tool cannot be started. */
[[noreturn]] static void run_tool(const char *tool, const char **args)
{
    const char *search = environment_value("PATH");
    if (search == NULL)
        search = "/bin:/usr/bin";
    for (;;) {
        const char *end = strchrnul(search, ':');
        static char candidate[PATH_SIZE];
        size_t dir_length = (size_t)(end - search);
        if (dir_length + 1 + strlen(tool) < sizeof candidate) {
            memcpy(candidate, search, dir_length);
            candidate[dir_length] = '\0';
            if (dir_length > 0)
                vorn_text_append(candidate, sizeof candidate, "/");
            vorn_text_append(candidate, sizeof candidate, tool);
            exec_program(candidate, args);
        }
        if (*end == '\0')
            break;
        search = end + 1;
    }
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
