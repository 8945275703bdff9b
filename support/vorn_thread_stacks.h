/* Every thread's stack for the crash report (not installed).
 *
 * The thread that handles a crash walks its own stack, then asks each other
 * thread of the process (as /proc/self/task lists them) for its stack with
 * a real-time signal of its own: the thread's handler walks its stack into
 * memory set aside at start-up and says it is done. The handling thread
 * waits at most ANSWER_MS for them all. A thread that blocks the signal is
 * not asked (its mask is read from /proc), and one that does not answer in
 * time is given up; both are still listed, with their ids and names and
 * why there is no stack. A thread that answers returns to what it was
 * doing, as after any signal: a call the signal cuts short (sleep, poll)
 * returns early, one that is restarted (a read, a wait for a lock) goes on.
 *
 * The records are set aside at start-up; should that fail, there is one,
 * for the handling thread's own stack.
 *
 * The signal is the highest real-time signal that nothing else uses
 * (SIG_DFL) when the crash handler is installed; should the game take it
 * over later, another free one is chosen at the crash.
 *
 * Everything that runs in a signal handler here is async-signal-safe: no
 * allocation, no lock, plain system calls and atomics. */
#ifndef VORN_THREAD_STACKS_H
#define VORN_THREAD_STACKS_H

#include "vorn_stack_walk.h"

#include <stdint.h>
#include <sys/types.h>

enum { ANSWER_MS = 500 };

/* At start-up, outside any signal handler: the memory for the threads'
 * records and the signal that asks a thread for its stack. */
void thread_stacks_prepare(void);

/* The signal that asks for a stack; 0 when there is none. A thread that
 * waits in the crash handler lets it through, so that it answers too. */
int thread_stacks_ask_signal(void);

/* First thing in the crash handler: when the calling thread faulted while
 * walking its own stack (a stack too damaged to read), the walk ends there
 * and is kept as far as it got; this call then does not return. */
void thread_stacks_escape(pid_t self);

/* On the handler's owner: its own stack, then every other thread's. */
void thread_stacks_collect(pid_t self);

/* The handler's owner's own stack, once collected; null before. */
const StackRecord *thread_stacks_own(void);

/* True when a code address of one of the stacks lies in [start, end). */
bool thread_stacks_hold(uintptr_t start, uintptr_t end);

/* The report's thread list: "Threads: <n>, stacks taken in <ms> ms", then
 * per thread "Thread <id> "<name>" (crashed):" (the owner, first) or
 * "Thread <id> "<name>":" and its stack between braces, or
 * "Thread <id> "<name>": no stack (<why>)". */
void report_write_threads(int fd);

#endif
