/* The crash handler's watchdog: see vorn_watchdog.h. */
#include "vorn_watchdog.h"
#include "vorn.h"
#include "vorn_clock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

enum {
    GRACE_MS = 1000, // after the watcher's signal, before it kills the process
};

static pid_t watcher = -1;
static int game_end = -1; // the pipe's end the game holds; closed when it ends or execs

static void say(const char *text)
{
    ssize_t ignored = write(2, text, strlen(text));
    (void)ignored;
}

/* Waits up to ms for the game's end of the pipe to close; false when it did. */
static bool game_still_there_after(int watcher_end, long ms)
{
    long deadline = clock_monotonic_ms() + ms;
    for (;;) {
        long left = deadline - clock_monotonic_ms();
        if (left <= 0)
            return true;
        pollfd end = {watcher_end, POLLIN, 0};
        int ready = poll(&end, 1, (int)left);
        if (ready > 0) {
            char byte;
            if (read(watcher_end, &byte, 1) <= 0)
                return false;
        } else if (ready < 0 && errno != EINTR) {
            return false; // nothing to watch with: leave the game be
        }
    }
}

/* The support tool, started by the watcher in place of the killed game: with
 * no signal blocked or held back for it. */
[[noreturn]] static void start_support_tool(const char *report)
{
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    for (int number = 1; number < NSIG; number++) {
        action.sa_handler = SIG_IGN; // drops a pending one
        sigaction(number, &action, NULL);
        action.sa_handler = SIG_DFL;
        sigaction(number, &action, NULL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
    vorn_runtrovek(report);
}

/* The watcher's end, as a bare system call: a sanitizer's _exit would
 * finish its bookkeeping for the game it was copied from. */
[[noreturn]] static void leave(void)
{
    for (;;)
        syscall(SYS_exit_group, 0);
}

[[noreturn]] static void watch(int watcher_end, pid_t game, pid_t thread, int seconds,
                               bool then_support_tool, const char *report)
{
    if (!game_still_there_after(watcher_end, seconds * 1000L))
        leave();
    say("Cleanup timed out -- aborting\n");
    tgkill(game, thread, SIGABRT);
    if (!game_still_there_after(watcher_end, GRACE_MS))
        leave();
    // The cleanup blocks the signal or hangs in spite of it: only SIGKILL is left.
    kill(game, SIGKILL);
    if (then_support_tool)
        start_support_tool(report);
    leave();
}

bool watchdog_start(int seconds, bool then_support_tool, const char *report)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    pid_t game = getpid(), thread = gettid();
    // _Fork, not fork: no fork handlers run, which is what a signal handler
    // may do; the child has only this thread, and calls only system calls.
    pid_t child = _Fork();
    if (child == 0) {
        sigset_t everything;
        sigfillset(&everything);
        sigprocmask(SIG_SETMASK, &everything, NULL);
        close(ends[1]);
        watch(ends[0], game, thread, seconds, then_support_tool, report);
    }
    close(ends[0]);
    if (child < 0) {
        close(ends[1]);
        return false;
    }
    watcher = child;
    game_end = ends[1];
    return true;
}

bool watchdog_sent_this(const siginfo_t *info)
{
    return watcher > 0 && info != NULL && info->si_code == SI_TKILL && info->si_pid == watcher;
}

void watchdog_stop(void)
{
    if (watcher <= 0)
        return;
    // Killed rather than asked: a child the cleanup forked may hold the pipe too.
    close(game_end);
    kill(watcher, SIGKILL);
    while (waitpid(watcher, NULL, 0) < 0 && errno == EINTR)
        ;
    watcher = -1;
}
