// The game's start and its first seconds. The game runs as a child of the
// launcher in a session of its own, so that it outlives the launcher and
// closing the launcher's terminal does not hang it up; what it writes goes to
// a log in the preferences directory. The child is watched for a few
// seconds with the main loop running: a game that dies in that time (a
// missing library, a bad option, a renderer that will not start) is
// reported with its last words, instead of the launcher vanishing and the
// game never showing up.
#include "system/game_run.h"
#include "core/i18n.h"
#include "core/join_path.h"
#include "core/launch_settings.h"
#include "core/shell_word.h"
#include "vorn.h"
#include "vorn_file.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char LOG_NAME[] = "last-run.log";
static const char KEPT_LOG_SUFFIX[] = ".1";

enum {
    WATCH_MS = 3000,
    LOG_PATH_SIZE = GAME_LOG_PATH_SIZE,
    SHOWN_LINES = 10,
    // Characters, the cut mark included: the loader's complaint about a
    // missing library, with the program's path, stays whole.
    LINE_WIDTH = 160,
    // Enough for the last ten lines of all but the longest lines.
    LOG_TAIL_SIZE = 16384,
    // Ten lines of LINE_WIDTH characters of at most four bytes each, the
    // header and the path.
    MESSAGE_SIZE = SHOWN_LINES * (LINE_WIDTH * 4 + 1) + LOG_PATH_SIZE + 512,
};

static_assert(4096 + sizeof LOG_NAME + sizeof KEPT_LOG_SUFFIX <= GAME_LOG_PATH_SIZE,
              "the preference path, \"/\", the log's name and \".1\" fit");

static struct {
    int ended;       // the child has ended
    int wait_status; // how, as waitpid says
    int time_up;     // the watch is over
} watch;

/* ---- the log ---- */

/* Keeps the log of the run before as "<log>.1" and creates a new one for
 * reading and writing. Returns its descriptor, or -1 when there is no log;
 * each failure is said on standard error. */
static int create_log(char *path, size_t size)
{
    char kept[LOG_PATH_SIZE];
    if (!join_path(path, size, vorn_getprefpath(), LOG_NAME) ||
        snprintf(kept, sizeof kept, "%s%s", path, KEPT_LOG_SUFFIX) >= (int)sizeof kept) {
        fputs(_("tharnaxlaunch: the preferences directory's name is too long for the game's "
                "log\n"),
              stderr);
        path[0] = '\0';
        return -1;
    }
    if (rename(path, kept) != 0 && errno != ENOENT)
        fprintf(stderr, _("tharnaxlaunch: cannot keep the last run's log as %s: %s\n"), kept,
                strerror(errno));
    // It may hold the player's paths. What stands at the name when the old
    // log could not be moved is not trusted: a link is never followed.
    int fd = vorn_file_create(path, 0600, VORN_FILE_TRUNCATE | VORN_FILE_READ_TOO);
    if (fd < 0) {
        fprintf(stderr,
                _("tharnaxlaunch: cannot create %s: %s; the game's output goes to standard "
                  "error\n"),
                path, vorn_file_error_text(errno));
        path[0] = '\0';
    }
    return fd;
}

static int is_blank(const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (text[i] != ' ' && text[i] != '\t')
            return 0;
    return 1;
}

/* Appends one line of the game's output as the label can show it: valid
 * UTF-8, control characters made visible, at most LINE_WIDTH characters. */
static void append_output_line(char *message, size_t size, const char *line, size_t length)
{
    gchar *valid = g_utf8_make_valid(line, (gssize)length);
    char shown[LINE_WIDTH * 4 + 8];
    size_t used = 0;
    int characters = 0;
    for (const gchar *p = valid; *p; p = g_utf8_next_char(p)) {
        if (characters == LINE_WIDTH - 1 && g_utf8_strlen(p, -1) > 1) {
            used += g_unichar_to_utf8(0x2026, shown + used); // the cut mark
            break;
        }
        gunichar c = g_utf8_get_char(p);
        if (c == '\t')
            c = ' ';
        else if (g_unichar_iscntrl(c))
            c = 0xFFFD;
        used += g_unichar_to_utf8(c, shown + used);
        characters++;
    }
    shown[used] = '\0';
    g_free(valid);
    append_text(message, size, "\n");
    append_text(message, size, shown);
}

/* Appends the last lines the child wrote, at most SHOWN_LINES, leaving out
 * blank lines at the end. Returns the number of lines appended. */
static int append_last_lines(char *message, size_t size, int log_fd)
{
    static char tail[LOG_TAIL_SIZE];
    struct stat info;
    if (fstat(log_fd, &info) != 0)
        return 0;
    off_t start = info.st_size > LOG_TAIL_SIZE ? info.st_size - LOG_TAIL_SIZE : 0;
    ssize_t length = pread(log_fd, tail, sizeof tail, start);
    if (length <= 0)
        return 0;
    size_t first = 0;
    if (start > 0) { // the tail starts inside a line: leave that piece out
        while (first < (size_t)length && tail[first] != '\n' && tail[first] != '\r')
            first++;
        if (first == (size_t)length)
            first = 0; // one line longer than the tail: show its end
    }
    // Collect the lines from the end: [begin, end) each.
    size_t begins[SHOWN_LINES], ends[SHOWN_LINES];
    int count = 0;
    size_t end = (size_t)length;
    while (count < SHOWN_LINES && end > first) {
        size_t begin = end;
        while (begin > first && tail[begin - 1] != '\n' && tail[begin - 1] != '\r')
            begin--;
        if (count > 0 || !is_blank(tail + begin, end - begin)) {
            begins[count] = begin;
            ends[count] = end;
            count++;
        }
        end = begin > first ? begin - 1 : first;
        if (end > first && tail[end] == '\n' && tail[end - 1] == '\r')
            end--; // a CR LF ends one line
    }
    for (int i = count - 1; i >= 0; i--)
        append_output_line(message, size, tail + begins[i], ends[i] - begins[i]);
    return count;
}

/* Why nothing more can be written to the log (a full disk, a quota, a size
 * limit), or 0 when it can: a block is written past its end, where the file
 * system must find a new one, and taken away again. */
static int log_write_error(int log_fd)
{
    static const char zeros[4096] = {};
    struct stat info;
    if (fstat(log_fd, &info) != 0)
        return errno;
    off_t block = (off_t)sizeof zeros;
    off_t past_end = (info.st_size + block - 1) / block * block;
    ssize_t written = pwrite(log_fd, zeros, sizeof zeros, past_end);
    int error = written == (ssize_t)sizeof zeros ? 0 : written < 0 ? errno : ENOSPC;
    if (written != 0 && ftruncate(log_fd, info.st_size) != 0 && error == 0)
        error = errno;
    return error;
}

/* ---- telling the player ---- */

static void describe_end(char *text, size_t size, int wait_status)
{
    if (WIFSIGNALED(wait_status))
        // TRANSLATORS: says how the game ended, in "Tharnax ended at once (%s)".
        snprintf(text, size, _("killed by signal %d: %s"), WTERMSIG(wait_status),
                 strsignal(WTERMSIG(wait_status)));
    else
        snprintf(text, size, _("status %d"), WEXITSTATUS(wait_status));
}

char *report_early_end(GameRun *run, const char *name)
{
    int log_fd = run->log_fd;
    const char *log_path = run->log_path;
    char how[128];
    describe_end(how, sizeof how, run->wait_status);
    // TRANSLATORS: the first %s is "Tharnax" or "The dedicated server's
    // terminal (xterm)", the second how it ended ("status 1").
    if (log_path[0])
        fprintf(stderr, _("tharnaxlaunch: %s ended at once (%s); its output is in %s\n"), name,
                how, log_path);
    else
        fprintf(stderr, _("tharnaxlaunch: %s ended at once (%s)\n"), name, how);

    char message[MESSAGE_SIZE], more[MESSAGE_SIZE];
    // TRANSLATORS: the first %s is "Tharnax" or "The dedicated server's
    // terminal (xterm)", the second how it ended ("status 1").
    snprintf(message, sizeof message, _("%s ended at once (%s).\n"), name, how);
    if (log_fd < 0) {
        append_text(message, sizeof message,
                    _("\nIts output went to the launcher's standard error."));
    } else if (int error = log_write_error(log_fd)) {
        // The lines it wrote (if any), then why the rest is missing.
        if (append_last_lines(message, sizeof message, log_fd) > 0)
            append_text(message, sizeof message, "\n");
        // TRANSLATORS: the log file's path, then why it cannot be written.
        snprintf(more, sizeof more, _("\nIts output cannot be written to %s: %s"), log_path,
                 strerror(error));
        append_text(message, sizeof message, more);
    } else if (append_last_lines(message, sizeof message, log_fd) > 0) {
        snprintf(more, sizeof more, _("\n\nThe whole output is in %s"), log_path);
        append_text(message, sizeof message, more);
    } else {
        snprintf(more, sizeof more, _("\nIt wrote nothing. Its log is %s"), log_path);
        append_text(message, sizeof message, more);
    }
    if (log_fd >= 0)
        close(log_fd);
    run->log_fd = -1;
    // The path may hold any bytes as well.
    return g_utf8_make_valid(message, -1);
}

/* ---- the child and its watch ---- */

static void start_own_session(gpointer)
{
    setsid();
}

static void on_child_ended(GPid pid, gint wait_status, gpointer)
{
    watch.ended = 1;
    watch.wait_status = wait_status;
    g_spawn_close_pid(pid);
}

static gboolean on_watch_over(gpointer)
{
    watch.time_up = 1;
    return FALSE;
}

int start_game(const char *command, const char *name, GameRun *run)
{
    // The shell hands over to the program itself, so that the child's status,
    // signal and session are the game's own.
    char line[LAUNCH_COMMAND_SIZE + 512] = "exec ";
    if (!append_text(line, sizeof line, command)) {
        fprintf(stderr, _("tharnaxlaunch: the command line for %s is too long\n"), name);
        return 0;
    }
    run->log_fd = create_log(run->log_path, sizeof run->log_path);
    // Without a log, standard output goes to standard error as well. GLib
    // wants a descriptor of its own for that, not 2 itself.
    int output_fd = run->log_fd >= 0 ? run->log_fd : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);

    char shell[] = "/bin/sh", option[] = "-c";
    char *argv[] = {shell, option, line, NULL};
    GPid pid;
    GError *error = NULL;
    // No standard input descriptor: GLib gives the child /dev/null. Every
    // other descriptor of the launcher is closed in the child.
    int started =
        g_spawn_async_with_fds(NULL, argv, NULL, G_SPAWN_DO_NOT_REAP_CHILD, start_own_session, NULL,
                               &pid, -1, output_fd, output_fd, &error);
    if (run->log_fd < 0 && output_fd >= 0)
        close(output_fd);
    if (!started) {
        fprintf(stderr, _("tharnaxlaunch: cannot start %s: %s\n"), name, error->message);
        g_error_free(error);
        if (run->log_fd >= 0)
            close(run->log_fd);
        run->log_fd = -1;
        return 0;
    }
    run->pid = pid;
    run->wait_status = 0;
    return 1;
}

GameStart watch_game(GameRun *run)
{
    watch.ended = watch.time_up = 0;
    g_child_watch_add(run->pid, on_child_ended, NULL);
    guint timer = g_timeout_add(WATCH_MS, on_watch_over, NULL);
    while (!watch.ended && !watch.time_up)
        g_main_context_iteration(NULL, TRUE);
    if (!watch.time_up)
        g_source_remove(timer);
    run->wait_status = watch.wait_status;
    // Still running, or done well: the game is under way.
    if (!watch.ended || (WIFEXITED(watch.wait_status) && WEXITSTATUS(watch.wait_status) == 0))
        return GAME_UNDER_WAY;
    return GAME_ENDED_AT_ONCE;
}
