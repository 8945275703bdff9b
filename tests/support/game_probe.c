/* A small game written in C99 against the installed interface: it sets its
 * identity, starts the library's crash handling and paths, and then does
 * what its first argument says, so that tests can watch it from outside.
 * The lines where it crashes carry a "crashes here" comment that the tests
 * look for. */
#define _GNU_SOURCE /* pthread_setname_np, gettid */
#include "vorn.h"

#undef NDEBUG /* the assertion below stays in every build */
#include <assert.h>
#include <limits.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static const char *command = "";

static int is_command(const char *name)
{
    return strcmp(command, name) == 0;
}

/* Kept a function of its own, so that every caller shows in a report. */
static __attribute__((noinline)) void crash(void)
{
    volatile int *volatile nowhere = NULL; /* not known to the compiler as null */
    *nowhere = 1; /* crashes here: crash */
}

/* Posted when the cleanup starts, for the thread that faults meanwhile. */
static sem_t cleanup_started;

static void sleep_ms(long ms)
{
    struct timespec pause = {0, 0};
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = ms % 1000 * 1000000L;
    while (nanosleep(&pause, &pause) != 0)
        ;
}

/* Uses a good deal of stack, as a game that saves its state might; after a
 * fault it runs on the handler's own stack. Some commands make it misbehave
 * as a game's cleanup might. */
static void cleanup(void)
{
    volatile char scratch[256 * 1024];
    size_t i;
    for (i = sizeof scratch; i >= 1024; i -= 1024) /* downwards, as the stack grows */
        scratch[i - 1] = 0;
    if (is_command("cleanup-hup")) {
        kill(getpid(), SIGHUP); /* the terminal closes while the game saves */
        sleep_ms(100);
    } else if (is_command("slow-cleanup")) {
        sem_post(&cleanup_started);
        sleep_ms(300);
    } else if (is_command("timer-cleanup")) {
        sleep_ms(2000); /* while the game's own timer ticks */
    } else if (is_command("cleanup-term") || is_command("hup-cleanup-int")) {
        /* the desktop logs out, or Ctrl+C, while the game saves */
        kill(getpid(), is_command("cleanup-term") ? SIGTERM : SIGINT);
        sleep_ms(100);
    } else if (is_command("cleanup-blocks-everything")) {
        sigset_t everything;
        sigfillset(&everything);
        sigprocmask(SIG_SETMASK, &everything, NULL);
        for (;;)
            pause();
    } else if (is_command("cleanup-deadlock") || is_command("hup-cleanup-deadlock")) {
        /* as a save that waits for the allocator's lock after heap corruption */
        static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock(&lock);
        pthread_mutex_lock(&lock);
    }
    fputs("cleanup ran\n", stderr);
    if (is_command("cleanup-abort"))
        abort();
    if (is_command("cleanup-segv"))
        crash();
}

/* Prints a line into standard output's buffer and leaves one more for the
 * exit handlers: both are seen only when the process ends through exit(). */
static void exit_handler(void)
{
    printf("exit handlers ran\n");
}

/* ---- threads ---- */

enum { FAULTING_THREADS = 4 };

static pthread_barrier_t all_threads_ready;

static void *fault_together(void *unused)
{
    (void)unused;
    vorn_initthread(); /* the cleanup may run here and needs its stack */
    pthread_barrier_wait(&all_threads_ready);
    crash();
    return NULL;
}

/* Four threads (this one among them) fault at the same moment. */
static void threads_fault_at_once(void)
{
    pthread_t threads[FAULTING_THREADS - 1];
    int i;
    pthread_barrier_init(&all_threads_ready, NULL, FAULTING_THREADS);
    for (i = 0; i < FAULTING_THREADS - 1; i++)
        pthread_create(&threads[i], NULL, fault_together, NULL);
    fault_together(NULL);
}

static void *fault_during_cleanup(void *unused)
{
    (void)unused;
    while (sem_wait(&cleanup_started) != 0)
        ;
    crash();
    return NULL;
}

/* A thread of the game's that goes on with its work: a signal sent to the
 * process may reach it rather than the thread that handles the crash. */
static void *keep_working(void *unused)
{
    (void)unused;
    for (;;)
        sleep_ms(1000);
    return NULL;
}

static void start_working_thread(void)
{
    pthread_t thread;
    pthread_create(&thread, NULL, keep_working, NULL);
}

/* A game's own terminate handler that asks for the library's cleanup. */
static void pass_on_as_hangup(int signal_number)
{
    (void)signal_number;
    raise(SIGHUP);
}

/* A game's own timer, ticking on SIGALRM ten times a second. */
static volatile sig_atomic_t ticks;

static void count_tick(int signal_number)
{
    (void)signal_number;
    ticks++;
}

static void start_game_timer(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = count_tick;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, NULL);
    struct sigevent event;
    memset(&event, 0, sizeof event);
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    timer_t timer;
    struct itimerspec every_100_ms = {{0, 100000000L}, {0, 100000000L}};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) == 0)
        timer_settime(timer, 0, &every_100_ms, NULL);
}

static volatile long depth_limit = LONG_MAX;

/* Recurses until the stack runs out; each call keeps a frame's worth of it. */
static long overflow(long depth, volatile char *previous)
{
    volatile char frame[256];
    frame[0] = (char)(previous[0] + 1);
    if (depth < depth_limit)
        return overflow(depth + 1, frame) + frame[0]; /* crashes here: overflow */
    return frame[0];
}

static volatile int dividend = 7, divisor = 0;

/* Inlined even without optimisation, so that a report has an inlined level. */
static inline __attribute__((always_inline)) int divide(void)
{
    return dividend / divisor; /* crashes here: divide */
}

/* Reads a page of a mapped file that has no bytes behind it. */
static void bus_error(void)
{
    FILE *empty = tmpfile();
    volatile char *page =
        empty ? mmap(NULL, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0) : MAP_FAILED;
    if (page != MAP_FAILED)
        printf("%d\n", page[0]); /* crashes here: bus_error */
}

static void illegal_instruction(void)
{
    __builtin_trap(); /* crashes here: illegal_instruction */
}

static void *overflow_on_thread(void *unused)
{
    (void)unused;
    if (!vorn_initthread())
        return NULL;
    printf("%ld\n", overflow(0, ""));
    return NULL;
}

/* ---- a threaded engine ---- */

/* Each thread names itself and says its id on standard output (flushed:
 * the support tool takes the process over), then posts this. */
static sem_t thread_parked;

static void say_thread_id(const char *name)
{
    printf("thread %s %ld\n", name, (long)gettid());
    fflush(stdout);
}

static void name_this_thread(const char *name)
{
    pthread_setname_np(pthread_self(), name);
    say_thread_id(name);
}

static pthread_mutex_t frame_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t frame_ready = PTHREAD_COND_INITIALIZER;
static pthread_mutex_t held_by_main = PTHREAD_MUTEX_INITIALIZER;
static int audio_device[2]; /* a pipe nothing is written to */

static __attribute__((noinline)) void *render_waits_for_a_frame(void *unused)
{
    (void)unused;
    name_this_thread("render");
    pthread_mutex_lock(&frame_lock);
    sem_post(&thread_parked);
    for (;;)
        pthread_cond_wait(&frame_ready, &frame_lock);
    return NULL;
}

static __attribute__((noinline)) void *audio_reads_its_device(void *unused)
{
    char sample;
    (void)unused;
    name_this_thread("audio");
    sem_post(&thread_parked);
    while (read(audio_device[0], &sample, 1) != 0)
        ;
    return NULL;
}

static __attribute__((noinline)) void *worker_waits_for_a_lock(void *unused)
{
    (void)unused;
    name_this_thread("worker");
    sem_post(&thread_parked);
    pthread_mutex_lock(&held_by_main); /* never given up */
    pthread_mutex_unlock(&held_by_main);
    return NULL;
}

static __attribute__((noinline)) void *loader_blocks_every_signal(void *unused)
{
    sigset_t everything;
    (void)unused;
    sigfillset(&everything);
    pthread_sigmask(SIG_SETMASK, &everything, NULL);
    name_this_thread("loader");
    sem_post(&thread_parked);
    for (;;)
        sleep_ms(1000);
    return NULL;
}

static void *sleeper(void *unused)
{
    (void)unused;
    sem_post(&thread_parked);
    for (;;)
        sleep_ms(1000);
    return NULL;
}

/* Starts the threads and waits until each has said it is about to park. */
static void start_threads(void *(*const *bodies)(void *), int count)
{
    int i;
    pthread_t thread;
    for (i = 0; i < count; i++)
        pthread_create(&thread, NULL, bodies[i], NULL);
    for (i = 0; i < count; i++)
        while (sem_wait(&thread_parked) != 0)
            ;
}

/* A render, an audio and a worker thread parked in a condition variable, a
 * system call and a mutex, and a loader that blocks every signal. */
static void start_engine_threads(void)
{
    static void *(*const bodies[])(void *) = {render_waits_for_a_frame, audio_reads_its_device,
                                               worker_waits_for_a_lock,
                                               loader_blocks_every_signal};
    if (pipe(audio_device) != 0)
        return;
    pthread_mutex_lock(&held_by_main);
    say_thread_id("main"); /* named after the program, as any process's first thread */
    start_threads(bodies, (int)(sizeof bodies / sizeof bodies[0]));
}

enum { SLEEPING_THREADS = 64 };

static void start_sleeping_threads(void)
{
    void *(*bodies[SLEEPING_THREADS])(void *);
    int i;
    for (i = 0; i < SLEEPING_THREADS; i++)
        bodies[i] = sleeper;
    start_threads(bodies, SLEEPING_THREADS);
}

static volatile int queue_length = 0;

static __attribute__((noinline)) void fail_an_assertion(void)
{
    assert(queue_length > 0 && "the render queue is empty"); /* crashes here: assert */
}

static __attribute__((noinline)) void free_twice(void)
{
    char *volatile block = malloc(16);
    free(block);
    free(block); /* crashes here: double free */
}

/* ---- stacks the unwinder cannot read ---- */

/* Set once a thread waits in the unreadable frame. */
volatile int unreadable_frame_entered;

#if defined(__x86_64__)
/* Functions whose unwind information says their caller's frame lies at
 * address 32 (r12 + 16, with r12 set to 16), which is never mapped: a walk
 * of the stack faults there, as it would in a stack the game has damaged.
 * One waits for ever, the other faults itself. */
void unreadable_frame_waits(void);
void unreadable_frame_faults(void);
__asm__(".text\n"
        "unreadable_frame_waits:\n"
        "    .cfi_startproc\n"
        "    movq $16, %r12\n"
        "    .cfi_def_cfa %r12, 16\n"
        "    movl $1, unreadable_frame_entered(%rip)\n"
        "1:  pause\n"
        "    jmp 1b\n"
        "    .cfi_endproc\n"
        "unreadable_frame_faults:\n"
        "    .cfi_startproc\n"
        "    movq $16, %r12\n"
        "    .cfi_def_cfa %r12, 16\n"
        "    movl $1, 0\n" /* crashes here: unreadable */
        "    .cfi_endproc\n");
#else
static void unreadable_frame_waits(void)
{
    unreadable_frame_entered = 1;
    for (;;)
        sleep_ms(1000);
}
static void unreadable_frame_faults(void)
{
    crash();
}
#endif

static void *wait_in_an_unreadable_frame(void *unused)
{
    (void)unused;
    name_this_thread("unreadable");
    unreadable_frame_waits();
    return NULL;
}

/* Runs body on a thread of its own and waits for it. */
static void on_thread(void *(*body)(void *))
{
    pthread_t thread;
    pthread_create(&thread, NULL, body, NULL);
    pthread_join(thread, NULL);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        command = argv[1];
    vorn_setgamename("tharnax", "1.4.0", "Tharnax test game");
    vorn_initsignals();
    vorn_signalcleanup(cleanup);
    if (is_command("early-segv"))
        crash(); /* before the preference path exists */
    vorn_initpaths(argv[0]);
    sem_init(&cleanup_started, 0, 0);
    sem_init(&thread_parked, 0, 0);

    if (is_command("cleanup-term") || is_command("hup-cleanup-int"))
        start_working_thread();
    if (is_command("timer-cleanup"))
        start_game_timer();

    if (is_command("segv") || is_command("cleanup-segv") || is_command("cleanup-hup") ||
        is_command("cleanup-deadlock") || is_command("cleanup-term") ||
        is_command("timer-cleanup") || is_command("cleanup-blocks-everything"))
        crash();
    else if (is_command("overflow"))
        printf("%ld\n", overflow(0, ""));
    else if (is_command("thread-overflow"))
        on_thread(overflow_on_thread);
    else if (is_command("threads-segv"))
        threads_fault_at_once();
    else if (is_command("engine-segv")) {
        start_engine_threads();
        crash();
    } else if (is_command("unreadable-thread-segv")) {
        pthread_t thread;
        pthread_create(&thread, NULL, wait_in_an_unreadable_frame, NULL);
        while (!unreadable_frame_entered)
            sleep_ms(1);
        crash();
    } else if (is_command("unreadable-segv"))
        unreadable_frame_faults();
    else if (is_command("sleepers-segv")) {
        start_sleeping_threads();
        crash();
    } else if (is_command("assert"))
        fail_an_assertion();
    else if (is_command("double-free"))
        free_twice();
    else if (is_command("slow-cleanup")) {
        pthread_t thread;
        pthread_create(&thread, NULL, fault_during_cleanup, NULL);
        crash();
    } else if (is_command("fpe"))
        printf("%d\n", divide()); /* calls divide */
    else if (is_command("bus"))
        bus_error();
    else if (is_command("ill"))
        illegal_instruction();
    else if (is_command("library-segv")) /* a damaged handle, inside the library */
        vorn_getinistring((IniFile *)(size_t)64, "tharnax", "key");
    else if (is_command("abort"))
        abort(); /* crashes here: abort */
    else if (is_command("hup") || is_command("quit")) {
        atexit(exit_handler);
        printf("before the signal\n");
        raise(is_command("quit") ? SIGQUIT : SIGHUP);
    } else if (is_command("cleanup-abort") || is_command("hup-cleanup-deadlock") ||
               is_command("hup-cleanup-int"))
        raise(SIGHUP);
    else if (is_command("term") || is_command("int")) /* left to the game's own handling */
        raise(is_command("term") ? SIGTERM : SIGINT);
    else if (is_command("term-as-hup")) {
        signal(SIGTERM, pass_on_as_hangup);
        raise(SIGTERM);
    }
    else if (is_command("trovek"))
        vorn_runtrovek(NULL);
    else if (is_command("update"))
        vorn_runupdate(argc - 2, argv + 2);

    printf("%s|%s|%s|%s\n", vorn_getgamedescription(), vorn_getdatapath(), vorn_getprefpath(),
           vorn_getarch());
    return 0;
}
