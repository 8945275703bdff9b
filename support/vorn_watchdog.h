/* The crash handler's watchdog (not installed): a small process of its own
 * that ends a cleanup which never returns.
 *
 * It holds for its own reasons, not on a signal or a timer of the game's:
 * a game's own SIGALRM cannot cut the cleanup short, and a cleanup that
 * blocks every signal and hangs is still ended. The watcher learns that the
 * game has ended, or has become the support tool, when the game's end of a
 * pipe closes; nothing else reaches it but SIGKILL.
 *
 * Everything here is async-signal-safe: the handler calls it. */
#ifndef VORN_WATCHDOG_H
#define VORN_WATCHDOG_H

#include <signal.h>

/* Starts the watcher of the calling thread's cleanup. When the process has
 * neither ended nor replaced itself `seconds` later, the watcher says
 * "Cleanup timed out -- aborting" on standard error and sends the thread
 * SIGABRT (watchdog_sent_this tells it apart); when the process is still
 * there a second later (the cleanup blocks that signal), the watcher kills
 * it and, with then_support_tool, starts the support tool itself with the
 * report (none when report is null or ""). False when no watcher could be
 * started; the cleanup then runs unwatched. */
bool watchdog_start(int seconds, bool then_support_tool, const char *report);

/* True when the signal described by info is the watcher's. */
bool watchdog_sent_this(const siginfo_t *info);

/* Before the process becomes the support tool: the watcher is told to go
 * and waited for, so that it is not left as the new program's child. */
void watchdog_stop(void);

#endif
