// Times the launcher's start-up against a bare GTK+ 2 program that shows the
// same window and backdrop, then measures the launcher's idle CPU and the
// peak memory of both, at one scale: 1, or 2, where both draw the window at
// twice the size from the 2x pictures. Runs on the X server named by
// DISPLAY, which should be a private one (tools/bench-launcher starts it).
//
// A start is timed from just before fork to the first poll that finds a
// viewable top-level window named "Tharnax" whose probe pixels show the
// backdrop's colours. Beside it, the CPU the program and the X server used
// until then, and until both have settled (neither used any for a while: a
// program that loads pictures after its first paint has loaded them); then
// the program is killed and the next one starts, each with a fresh HOME and
// a stub game in PATH. With --settings, each
// fresh HOME holds a copy of that file as the launcher's settings file. The
// idle CPU is measured with no game controller and, given the launcher built
// with a virtual one (bench_launcher_with_controller), with one connected.
// With --compare, another build of the launcher (the code before a change,
// say) is started in turn with the others and set against the launcher.
#include "proc_usage.h"
#include "x_watch.h"
#include "xpm_pixel.h"

#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum {
    PATH_SIZE = 4096,
    MAX_RUNS = 500,
    PAINT_TIMEOUT_MS = 20000,
    GONE_TIMEOUT_MS = 5000,
};

// Settled: neither the program nor the X server has used CPU for this long
// (the launcher's 100 ms tick uses a fraction of a millisecond), looked at
// every SETTLE_POLL_MS, for at most SETTLE_TIMEOUT_MS.
static const double SETTLED_AFTER_MS = 30, SETTLE_TIMEOUT_MS = 2000;
static const long SETTLE_POLL_MS = 5;

static const char WINDOW_TITLE[] = "Tharnax";

// Backdrop pixels that neither the launcher's buttons, its animation nor its
// light cover, spread over the window: the top left, the gap above the
// animation, the bottom right. At scale 1; the scale multiplies them.
static PixelProbe probes[] = {{8, 8, 0}, {280, 60, 0}, {550, 432, 0}};
static const int PROBE_COUNT = sizeof probes / sizeof probes[0];

struct Options {
    const char *launcher;
    const char *bare;
    const char *launcher_with_controller;
    const char *compare;  // another build of the launcher, or none
    const char *settings; // copied into each fresh HOME as the settings file, or none
    char data_dir[PATH_SIZE];
    int runs;
    int idle_seconds;
    long poll_us;
    int scale;
    char scale_text[8];
};

// One program under measurement and what its starts gave.
struct Subject {
    const char *label;
    const char *argv[5];
    double start_ms[MAX_RUNS];
    double cpu_ms[MAX_RUNS];   // CPU time the program itself used until painted
    double x_cpu_ms[MAX_RUNS]; // the X server's over the same time
    double settled_cpu_ms[MAX_RUNS], settled_x_cpu_ms[MAX_RUNS]; // until both settled
    double peak_rss_mib[MAX_RUNS];
    int done;
};

static Options options = {NULL, NULL, NULL, NULL, NULL, "", 20, 10, 1000, 1, "1"};
static Display *display;
static pid_t x_server; // or -1 when unknown
static char work_dir[PATH_SIZE];    // stub game, the runs' HOME, the programs' output
static char home_dir[PATH_SIZE];    // work_dir/home, made anew for every start
static char output_path[PATH_SIZE]; // the last started program's standard output and error
static char search_path[PATH_SIZE * 2];

/* ---- small helpers ---- */

static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

static void remove_tree(const char *path)
{
    nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Registered with atexit once the work directory exists.
static void remove_work_dir(void)
{
    remove_tree(work_dir);
}

static void fail(const char *message, const char *detail)
{
    fprintf(stderr, "bench_startup: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
    exit(1);
}

// Formats into buf; ends the program when the text does not fit.
static void format_path(char *buf, size_t size, const char *first, const char *second)
{
    int n = snprintf(buf, size, "%s%s", first, second);
    if (n < 0 || (size_t)n >= size)
        fail("path too long", first);
}

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleep_us(long us)
{
    struct timespec pause = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

static void print_output_of_last_program(void)
{
    FILE *file = fopen(output_path, "r");
    if (!file)
        return;
    char line[1024];
    while (fgets(line, sizeof line, file))
        fprintf(stderr, "  | %s", line);
    fclose(file);
}

/* ---- set-up ---- */

static void usage(void)
{
    fprintf(stderr,
            "usage: bench_startup --launcher PATH --bare PATH [--data DIR] [--runs N]\n"
            "                     [--idle SECONDS] [--poll-us MICROSECONDS] [--scale 1|2]\n"
            "                     [--with-controller PATH] [--settings FILE] [--compare PATH]\n"
            "  --data defaults to the launcher's directory (tharnaxlaunch.glade, pixmaps/)\n"
            "  --runs is the number of timed starts of each program (default 20),\n"
            "  --idle the launcher's measured idle time (default 10), --poll-us the\n"
            "  pause between two looks at the screen (default 1000), --scale the\n"
            "  scale both programs draw at (default 1), --with-controller the launcher\n"
            "  built with a virtual game controller, for its idle CPU with one,\n"
            "  --settings a settings file that each start of the launcher finds in its home,\n"
            "  --compare another build of the launcher, started in turn with the others\n");
    exit(2);
}

static long parse_number(const char *text, long low, long high)
{
    char *end;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || end == text || value < low || value > high)
        usage();
    return value;
}

static void parse_options(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *name = argv[i];
        if (i + 1 >= argc)
            usage();
        const char *value = argv[++i];
        if (strcmp(name, "--launcher") == 0)
            options.launcher = value;
        else if (strcmp(name, "--bare") == 0)
            options.bare = value;
        else if (strcmp(name, "--with-controller") == 0)
            options.launcher_with_controller = value;
        else if (strcmp(name, "--data") == 0)
            format_path(options.data_dir, sizeof options.data_dir, value, "");
        else if (strcmp(name, "--runs") == 0)
            options.runs = (int)parse_number(value, 1, MAX_RUNS);
        else if (strcmp(name, "--idle") == 0)
            options.idle_seconds = (int)parse_number(value, 1, 3600);
        else if (strcmp(name, "--poll-us") == 0)
            options.poll_us = parse_number(value, 10, 100000);
        else if (strcmp(name, "--scale") == 0)
            options.scale = (int)parse_number(value, 1, 2);
        else if (strcmp(name, "--settings") == 0)
            options.settings = value;
        else if (strcmp(name, "--compare") == 0)
            options.compare = value;
        else
            usage();
    }
    if (!options.launcher || !options.bare)
        usage();
    snprintf(options.scale_text, sizeof options.scale_text, "%d", options.scale);
    if (options.data_dir[0] == '\0') {
        format_path(options.data_dir, sizeof options.data_dir, options.launcher, "");
        char *slash = strrchr(options.data_dir, '/');
        if (slash)
            *slash = '\0';
        else
            format_path(options.data_dir, sizeof options.data_dir, ".", "");
    }
}

// The launcher ends at start-up when it cannot find the game in PATH; any
// executable named "tharnax" will do, and it is never started here.
static void make_work_dir(void)
{
    const char *tmp = getenv("TMPDIR");
    format_path(work_dir, sizeof work_dir, tmp && *tmp ? tmp : "/tmp", "/bench-startup.XXXXXX");
    if (!mkdtemp(work_dir))
        fail("cannot make a temporary directory", work_dir);
    atexit(remove_work_dir);
    char bin_dir[PATH_SIZE], stub[PATH_SIZE];
    format_path(bin_dir, sizeof bin_dir, work_dir, "/bin");
    format_path(stub, sizeof stub, bin_dir, "/tharnax");
    format_path(home_dir, sizeof home_dir, work_dir, "/home");
    format_path(output_path, sizeof output_path, work_dir, "/output.txt");
    FILE *file = mkdir(bin_dir, 0755) == 0 ? fopen(stub, "w") : NULL;
    if (!file)
        fail("cannot write the stub game", stub);
    fputs("#!/bin/sh\nexit 0\n", file);
    fclose(file);
    chmod(stub, 0755);
    const char *path = getenv("PATH");
    int n =
        snprintf(search_path, sizeof search_path, "%s:%s", bin_dir, path ? path : "/usr/bin:/bin");
    if (n < 0 || (size_t)n >= sizeof search_path)
        fail("PATH too long", NULL);
}

/* ---- one program's life ---- */

// Copies the --settings file to where the launcher reads its settings in the
// run's home, ~/.vorn/tharnax/.tharnaxlaunch.
static void place_settings(void)
{
    char dir[PATH_SIZE], target[PATH_SIZE];
    format_path(dir, sizeof dir, home_dir, "/.vorn");
    mkdir(dir, 0700);
    format_path(dir, sizeof dir, home_dir, "/.vorn/tharnax");
    mkdir(dir, 0700);
    format_path(target, sizeof target, dir, "/.tharnaxlaunch");
    int in = open(options.settings, O_RDONLY);
    int out = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0)
        fail("cannot copy the settings file", options.settings);
    static char buffer[1 << 16];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0)
        if (write(out, buffer, (size_t)n) != n)
            fail("cannot copy the settings file", target);
    close(in);
    if (n < 0 || close(out) != 0)
        fail("cannot copy the settings file", target);
}

// Starts argv with a fresh, empty HOME and the stub game first in PATH; its
// output goes to output_path. *started_ms is taken just before the fork.
static pid_t start_program(const char *const *argv, double *started_ms)
{
    remove_tree(home_dir);
    if (mkdir(home_dir, 0700) != 0)
        fail("cannot make the run's home directory", home_dir);
    if (options.settings)
        place_settings();
    *started_ms = now_ms();
    pid_t pid = fork();
    if (pid < 0)
        fail("fork failed", strerror(errno));
    if (pid == 0) {
        int out = open(output_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        setenv("HOME", home_dir, 1);
        setenv("PATH", search_path, 1);
        setenv("THARNAX_SCALE", options.scale_text, 1);
        execv(argv[0], (char *const *)argv);
        fprintf(stderr, "cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    return pid;
}

// Polls until the program's window shows the backdrop; returns the moment in
// ms. Ends the benchmark when the program exits first or takes too long.
static double wait_until_painted(pid_t pid, const char *label)
{
    double deadline = now_ms() + (double)PAINT_TIMEOUT_MS;
    Window window = None;
    for (;;) {
        if (window == None)
            window = find_top_level(display, WINDOW_TITLE);
        if (window != None && window_shows(display, window, probes, PROBE_COUNT))
            return now_ms();
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "bench_startup: %s ended (status %d) before painting its window:\n",
                    label, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            print_output_of_last_program();
            exit(1);
        }
        if (now_ms() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, NULL, 0);
            fprintf(stderr, "bench_startup: %s painted no backdrop within %d ms:\n", label,
                    PAINT_TIMEOUT_MS);
            print_output_of_last_program();
            exit(1);
        }
        sleep_us(options.poll_us);
    }
}

// Kills the program and waits until the X server has dropped its window, so
// that the next start cannot be mistaken for this one.
static void stop_program(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    if (!wait_until_gone(display, WINDOW_TITLE, GONE_TIMEOUT_MS))
        fail("a killed program's window stayed on the X server", NULL);
}

// The X server's CPU time so far, 0 when it is not known.
static unsigned long long x_server_cpu_ns(void)
{
    unsigned long long ns = 0;
    if (x_server > 0)
        process_cpu_ns(x_server, &ns);
    return ns;
}

// Waits until neither the program nor the X server uses CPU any more, and
// gives both their CPU time then.
static void wait_until_settled(pid_t pid, unsigned long long *cpu_ns, unsigned long long *x_ns)
{
    double deadline = now_ms() + SETTLE_TIMEOUT_MS, quiet_since = now_ms();
    process_cpu_ns(pid, cpu_ns);
    *x_ns = x_server_cpu_ns();
    while (now_ms() - quiet_since < SETTLED_AFTER_MS && now_ms() < deadline) {
        sleep_us(SETTLE_POLL_MS * 1000L);
        unsigned long long cpu = *cpu_ns, x = 0;
        process_cpu_ns(pid, &cpu);
        x = x_server_cpu_ns();
        if (cpu != *cpu_ns || x != *x_ns)
            quiet_since = now_ms();
        *cpu_ns = cpu;
        *x_ns = x;
    }
}

// One timed start; recorded in subject unless it is a warm-up.
static void time_one_start(Subject *subject, bool record)
{
    double started;
    unsigned long long x_before = x_server_cpu_ns();
    pid_t pid = start_program(subject->argv, &started);
    double painted = wait_until_painted(pid, subject->label);
    unsigned long long x_painted = x_server_cpu_ns(), cpu_ns = 0;
    process_cpu_ns(pid, &cpu_ns);
    unsigned long long settled_cpu_ns, x_settled;
    wait_until_settled(pid, &settled_cpu_ns, &x_settled);
    long peak_kib = process_peak_rss_kib(pid);
    stop_program(pid);
    if (record) {
        int i = subject->done++;
        subject->start_ms[i] = painted - started;
        subject->cpu_ms[i] = (double)cpu_ns / 1e6;
        subject->x_cpu_ms[i] = (double)(x_painted - x_before) / 1e6;
        subject->settled_cpu_ms[i] = (double)settled_cpu_ns / 1e6;
        subject->settled_x_cpu_ms[i] = (double)(x_settled - x_before) / 1e6;
        subject->peak_rss_mib[i] = (double)peak_kib / 1024.0;
    }
}

/* ---- figures ---- */

struct Summary {
    double median, low, high, q1, q3;
};

// Quantile by linear interpolation between the sorted values.
static double quantile(const double *sorted, int count, double q)
{
    double position = q * (count - 1);
    int below = (int)position;
    if (below >= count - 1)
        return sorted[count - 1];
    return sorted[below] + (position - below) * (sorted[below + 1] - sorted[below]);
}

static Summary summarise(const double *values, int count)
{
    double sorted[MAX_RUNS];
    std::copy(values, values + count, sorted);
    std::sort(sorted, sorted + count);
    Summary s;
    s.median = quantile(sorted, count, 0.5);
    s.low = sorted[0];
    s.high = sorted[count - 1];
    s.q1 = quantile(sorted, count, 0.25);
    s.q3 = quantile(sorted, count, 0.75);
    return s;
}

static double median_of(const double *values, int count)
{
    return summarise(values, count).median;
}

static void print_start_row(const Subject *subject)
{
    int n = subject->done;
    Summary t = summarise(subject->start_ms, n);
    printf("  %-20s %8.1f ms %6.1f %6.1f  %6.1f-%-6.1f %7.1f ms %7.1f ms %7.1f ms %7.1f ms "
           "%6.1f MiB\n",
           subject->label, t.median, t.low, t.high, t.q1, t.q3, median_of(subject->cpu_ms, n),
           median_of(subject->x_cpu_ms, n), median_of(subject->settled_cpu_ms, n),
           median_of(subject->settled_x_cpu_ms, n), median_of(subject->peak_rss_mib, n));
}

/* ---- the two measurements ---- */

static double median_ratio(const double *a, int a_count, const double *b, int b_count)
{
    return median_of(a, a_count) / median_of(b, b_count);
}

static void print_ratio_row(const char *label, const Subject *launcher, const Subject *peer)
{
    int n = launcher->done, m = peer->done;
    printf("  %-20s %8.2f %31s %7.2f    %7.2f    %7.2f    %7.2f\n", label,
           median_ratio(launcher->start_ms, n, peer->start_ms, m), "",
           median_ratio(launcher->cpu_ms, n, peer->cpu_ms, m),
           median_ratio(launcher->x_cpu_ms, n, peer->x_cpu_ms, m),
           median_ratio(launcher->settled_cpu_ms, n, peer->settled_cpu_ms, m),
           median_ratio(launcher->settled_x_cpu_ms, n, peer->settled_x_cpu_ms, m));
}

// The bare program is the peer of record. The same program reading its
// picture the launcher's way is the floor of that way: the launcher against
// it shows what its other 41 pictures and its own work add. The other build
// (or none) goes in turn with them.
static void measure_starts(Subject *launcher, Subject *bare, Subject *bare_ours, Subject *other)
{
    Subject *const subjects[] = {launcher, other, bare, bare_ours};
    // One untimed start of each first, so that all find the libraries and
    // pictures in the page cache.
    for (Subject *subject : subjects)
        if (subject)
            time_one_start(subject, false);
    for (int i = 0; i < options.runs; i++)
        for (Subject *subject : subjects)
            if (subject)
                time_one_start(subject, true);
    printf(
        "Scale %d: start to painted window, %d starts of each, alternating (poll every %ld us);\n"
        "aim: the launcher at most 1.05 times the bare program with our reader, its floor.\n"
        "The CPU of the program and of the X server are medians until painted, and until both\n"
        "have settled (for %d ms)\n",
        options.scale, options.runs, options.poll_us, (int)SETTLED_AFTER_MS);
    printf("  %61s    %-22s%s\n", "", "until painted:", "until settled:");
    printf("  %-20s %11s %6s %6s  %-13s %10s %10s %10s %10s %10s\n", "program", "median", "min",
           "max", "quartiles", "CPU", "X CPU", "CPU", "X CPU", "peak RSS");
    print_start_row(launcher);
    if (other)
        print_start_row(other);
    print_start_row(bare);
    print_start_row(bare_ours);
    print_ratio_row("ratio to bare", launcher, bare);
    print_ratio_row("ratio to our reader", launcher, bare_ours);
    if (other)
        print_ratio_row("ratio to the other", launcher, other);
}

// CPU time of a process at one moment, both ways the kernel counts it.
struct CpuSample {
    bool have_ns;
    unsigned long long ns, ticks;
};

static CpuSample sample_cpu(pid_t pid)
{
    CpuSample sample = {false, 0, 0};
    sample.have_ns = process_cpu_ns(pid, &sample.ns);
    if (!process_cpu_ticks(pid, &sample.ticks))
        fail("a measured process ended while idle", NULL);
    return sample;
}

static void print_idle_cpu(const char *label, const CpuSample *before, const CpuSample *after,
                           double idle_ms)
{
    double tick_ms = 1000.0 / (double)sysconf(_SC_CLK_TCK);
    unsigned long long ticks = after->ticks - before->ticks;
    if (before->have_ns && after->have_ns) {
        double cpu_ms = (double)(after->ns - before->ns) / 1e6;
        printf("  %-22s %7.3f %% of one core  (%.1f ms; utime+stime: %llu ticks of %.0f ms)\n",
               label, 100.0 * cpu_ms / idle_ms, cpu_ms, ticks, tick_ms);
    } else {
        printf("  %-22s %7.3f %% of one core  (utime+stime: %llu ticks of %.0f ms)\n", label,
               100.0 * (double)ticks * tick_ms / idle_ms, ticks, tick_ms);
    }
}

// Waits until the program has written text on its output (or ends the
// benchmark after 10 s).
static void wait_for_output(const char *text, const char *label)
{
    for (int i = 0; i < 1000; i++) {
        FILE *file = fopen(output_path, "r");
        char line[1024];
        bool found = false;
        while (file && !found && fgets(line, sizeof line, file))
            found = strstr(line, text) != NULL;
        if (file)
            fclose(file);
        if (found)
            return;
        sleep_us(10000);
    }
    fprintf(stderr, "bench_startup: %s never said \"%s\":\n", label, text);
    print_output_of_last_program();
    exit(1);
}

// The launcher alone on the X server, its timer ticking. The X server's own
// CPU over the same time is what the launcher's drawing costs it. A program
// that says ready_text on its output is measured once it has.
static void measure_idle(Subject *launcher, const char *ready_text)
{
    double started;
    pid_t pid = start_program(launcher->argv, &started);
    wait_until_painted(pid, launcher->label);
    if (ready_text)
        wait_for_output(ready_text, launcher->label);
    sleep_us(1000000);
    pid_t server = x_server;
    CpuSample server_before = {false, 0, 0}, server_after = {false, 0, 0};
    if (server > 0)
        server_before = sample_cpu(server);
    CpuSample before = sample_cpu(pid);
    double idle_started = now_ms();
    sleep_us(options.idle_seconds * 1000000L);
    CpuSample after = sample_cpu(pid);
    if (server > 0)
        server_after = sample_cpu(server);
    double idle_ms = now_ms() - idle_started;
    long peak_kib = process_peak_rss_kib(pid);
    stop_program(pid);

    printf("\nScale %d: %s idle for %d s, after 1 s of settling (aim: below %s %% of one core)\n",
           options.scale, launcher->label, options.idle_seconds, ready_text ? "1" : "0.5");
    print_idle_cpu("launcher CPU", &before, &after, idle_ms);
    if (server > 0)
        print_idle_cpu("X server CPU meanwhile", &server_before, &server_after, idle_ms);
    printf("  %-22s %7.1f MiB\n", "launcher peak RSS", (double)peak_kib / 1024.0);
}

int main(int argc, char **argv)
{
    parse_options(argc, argv);
    char xpm_path[PATH_SIZE];
    format_path(xpm_path, sizeof xpm_path, options.data_dir,
                options.scale == 2 ? "/pixmaps/2x/backdrop.xpm" : "/pixmaps/backdrop.xpm");
    for (PixelProbe &probe : probes) {
        probe.x *= options.scale;
        probe.y *= options.scale;
    }
    char error[256];
    if (!read_xpm_probe_colours(xpm_path, probes, PROBE_COUNT, error, sizeof error))
        fail("cannot read the backdrop's colours", error);
    display = open_watch_display();
    if (!display)
        fail("cannot open the X display", getenv("DISPLAY"));
    if (!display_is_rgb24(display))
        fail("the screen must be 24-bit TrueColor (Xvfb -screen 0 1024x768x24)", NULL);
    if (find_top_level(display, WINDOW_TITLE) != None)
        fail("a window named \"Tharnax\" is already on this X server", NULL);
    x_server = x_server_pid(display);
    make_work_dir();

    static Subject launcher, bare, bare_ours;
    launcher.label = "tharnaxlaunch";
    launcher.argv[0] = options.launcher;
    bare.label = "bare GTK+ 2 program";
    bare.argv[0] = options.bare;
    bare.argv[1] = options.data_dir;
    bare.argv[2] = options.scale_text;
    bare_ours.label = "bare, our XPM reader";
    bare_ours.argv[0] = options.bare;
    bare_ours.argv[1] = options.data_dir;
    bare_ours.argv[2] = options.scale_text;
    bare_ours.argv[3] = "--launcher-reader";

    static Subject other;
    other.label = "the other build";
    other.argv[0] = options.compare;
    measure_starts(&launcher, &bare, &bare_ours, options.compare ? &other : NULL);
    measure_idle(&launcher, NULL);
    if (options.launcher_with_controller) {
        static Subject with_controller;
        with_controller.label = "launcher, one controller";
        with_controller.argv[0] = options.launcher_with_controller;
        measure_idle(&with_controller, "controller open");
    }
    XCloseDisplay(display);
    return 0;
}
