/*
 * Helpers for tests that run a program or a function body in a forked child and collect its exit
 * status, signal, standard output and standard error within a timeout. run_forked reads both
 * outputs through pipes while the child runs; start_program instead sends them to files in a fresh
 * temporary directory, and finish_program must then be called to reap the child, read the files
 * and remove that directory. The rest makes and removes temporary trees, reads and writes files,
 * writes shell stubs that log their arguments, and compiles locales once per C library version
 * under a lock shared between test processes.
 */
#include "test_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gnu/libc-version.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{

// An entry "NAME=value" sets NAME to everything after the first '=', so "A=b=c" gives A the value
// "b=c"; an entry without '=' unsets that name.
void apply_env(const EnvChanges &env)
{
    for (const std::string &change : env) {
        size_t eq = change.find('=');
        if (eq == std::string::npos)
            unsetenv(change.c_str());
        else
            setenv(change.substr(0, eq).c_str(), change.c_str() + eq + 1, 1);
    }
}

// Monotonic seconds, so a deadline is not moved when the wall clock is changed.
double now_s()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Forks; the child redirects its output into pipes and runs child_main, which
// must not return. The parent collects both outputs and the status.
ChildResult run_forked(const std::function<void()> &child_main, int timeout_s)
{
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        abort();
    // Flushed before fork so that buffered output is not copied into the child and written a
    // second time.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // The child reads end-of-file at once rather than waiting on the test's own input.
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        child_main();
        _exit(0);
    }
    // The parent must close its write ends, or read would never return 0 and the loop would last
    // until the timeout.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ChildResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    double deadline = now_s() + timeout_s;
    while (open_count > 0) {
        // The wait is recomputed every turn; with timeout_s 5 it starts near 5000 ms and shrinks,
        // and once it reaches 0 the child is killed and the pipes are no longer read.
        int wait_ms = (int)((deadline - now_s()) * 1000);
        if (wait_ms <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // An interrupted poll simply goes round again; any other poll error ends collection.
        if (poll(fds, 2, wait_ms) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; i++) {
            // POLLHUP and POLLERR count as readable so that the closed pipe is read, gives 0 or an
            // error, and is dropped from open_count.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, n);
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    for (pollfd &p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    // Reaps the child even after a timeout, so no zombie is left; only one of exit_code and signal
    // is set.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace

ChildResult run_program(const std::vector<std::string> &argv, const EnvChanges &env,
                        const std::string &cwd, int timeout_s)
{
    // In the child, exit code 126 means cwd could not be entered and 127 means execvp failed; the
    // message for 127 reaches the parent through the error pipe.
    return run_forked(
        [&] {
            apply_env(env);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0)
                _exit(126);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            fprintf(stderr, "cannot run %s: %s\n", args[0], strerror(errno));
            _exit(127);
        },
        timeout_s);
}

ChildResult run_in_child(const std::function<void()> &body, const EnvChanges &env, int timeout_s)
{
    return run_forked(
        [&] {
            apply_env(env);
            body();
            // _exit does not flush stdio buffers, so without these flushes the body's output could
            // be lost.
            fflush(stdout);
            fflush(stderr);
            _exit(0);
        },
        timeout_s);
}

// Output goes to files, so nothing has to read it while the program runs; stdin is /dev/null as in
// run_forked.
RunningProgram start_program(const std::vector<std::string> &argv, const EnvChanges &env)
{
    RunningProgram program;
    std::string dir = make_temp_dir();
    program.out_path = dir + "/out";
    program.err_path = dir + "/err";
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        int out = open(program.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(program.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(err, 2);
        apply_env(env);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    program.pid = pid;
    return program;
}

// Checks every 10 ms whether the child has ended; past the deadline it is killed and then waited
// for. The directory removed is the one that holds out_path, and pid becomes -1.
ChildResult finish_program(RunningProgram &program, int timeout_s)
{
    ChildResult result;
    int status = 0;
    double deadline = now_s() + timeout_s;
    while (waitpid(program.pid, &status, WNOHANG) == 0) {
        if (now_s() > deadline) {
            result.timed_out = true;
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = read_file(program.out_path);
    result.err = read_file(program.err_path);
    remove_tree(program.out_path.substr(0, program.out_path.rfind('/')));
    program.pid = -1;
    return result;
}

std::string make_temp_dir()
{
    const char *base = getenv("TMPDIR");
    // An empty TMPDIR is treated as unset; mkdtemp replaces the six X's, and a failure aborts the
    // test run.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tharnax-test.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        abort();
    return buf.data();
}

void remove_tree(const std::string &path)
{
    // Directories a test made unwritable are opened up first (never what a
    // symbolic link points to), then everything is removed, deepest first.
    nftw(
        path.c_str(),
        [](const char *p, const struct stat *, int type, struct FTW *) {
            if (type == FTW_D || type == FTW_DNR)
                chmod(p, 0700);
            return 0;
        },
        16, FTW_PHYS);
    nftw(
        path.c_str(),
        [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string read_stream(FILE *stream)
{
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, stream)) > 0)
        text.append(buf, n);
    return text;
}

// A file that cannot be opened reads as "", the same as an empty file, which wait_for_file relies
// on.
std::string read_file(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "";
    std::string text = read_stream(f);
    fclose(f);
    return text;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    // lstat, so a symbolic link counts as existing even when its target does not.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *entry = readdir(d))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(d);
    }
    // Sorted so that callers see a stable order; a directory that cannot be opened gives an empty
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string &path, const std::string &content, int mode)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    // chmod after writing sets the exact mode, whatever the umask did at creation.
    chmod(path.c_str(), mode);
}

std::string ini_section_text(const std::string &name,
                             const std::map<std::string, std::string> &values)
{
    std::string text = "[" + name + "]\n";
    // Keys come out in the map's sorted order, one "key=value" line each.
    for (const auto &[key, value] : values)
        text += key + "=" + value + "\n";
    return text;
}

void write_recording_stub(const std::string &path, const std::string &log_path, int exit_code,
                          const std::string &extra)
{
    // Each call appends one line with every argument in angle brackets, so arguments "a b" and "c"
    // log "<a b> <c> "; extra runs before the exit.
    write_file(path,
               "#!/bin/sh\n"
               "line=\n"
               "for a in \"$@\"; do line=\"$line<$a> \"; done\n"
               "printf '%s\\n' \"$line\" >> '" +
                   log_path + "'\n" + extra + "\nexit " + std::to_string(exit_code) + "\n",
               0755);
}

std::string wait_for_file(const std::string &path, int timeout_ms)
{
    // Checks every 10 ms, so a timeout of 100 allows at most 10 pauses; the result may still be
    // empty.
    for (int waited = 0; waited < timeout_ms && read_file(path).empty(); waited += 10)
        pause_ms(10);
    return read_file(path);
}

std::string make_locales(const std::string &dir, const std::vector<std::string> &names)
{
    mkdir(dir.c_str(), 0755);
    int lock = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The lock keeps concurrent test processes from building or wiping the same locales; closing
    // it at the end releases it.
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
        return "cannot lock " + dir + "/.lock: " + strerror(errno);
    // Compiled locales are the C library's own format: made anew for another.
    const std::string stamp = dir + "/.made-by-glibc", made_by = gnu_get_libc_version();
    // When the stamp names another C library version, every entry not starting with '.' is
    // removed, which keeps the lock and stamp files.
    if (read_file(stamp) != made_by) {
        for (const std::string &name : names_in(dir))
            if (name[0] != '.')
                remove_tree(dir + "/" + name);
        write_file(stamp, made_by);
    }
    std::string problems;
    for (const std::string &name : names) {
        // A locale is there once its directory is; it is made under another name.
        std::string made = dir + "/" + name + ".UTF-8", making = made + ".new";
        if (file_exists(made))
            continue;
        remove_tree(making);
        ChildResult r =
            run_program({"/usr/bin/localedef", "-i", name, "-f", "UTF-8", making}, {}, "", 120);
        // A locale built under ".new" is renamed only on success, so a half-built one never passes
        // the file_exists check.
        if (r.exit_code != 0 || rename(making.c_str(), made.c_str()) != 0)
            problems += "localedef cannot make " + name + ".UTF-8 (the locales package holds " +
                        "its source): " + r.err;
    }
    close(lock);
    return problems;
}

void pause_ms(int ms)
{
    // 1500 ms becomes 1 second and 500000000 nanoseconds.
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and empty text gives
    // no lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
