// The backdrop's ten actions, run in-process in a child per scenario, with
// stub programs that record their arguments. A timer plays the player: it
// prints every dialog it sees and answers it.
//
// PATH holds only the sandbox and a directory with sh, so that what is found
// (or missing) does not depend on the programs of the machine.
#include "app/play.h"
#include "app/startup.h"
#include "window/backdrop.h"
#include "app/actions.h"
#include "look/dialogs.h"
#include "core/game_location.h"
#include "options/options.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "core/web_addresses.h"
#include "vorn_maker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <cerrno>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char GAME_START_FAILED[] = "message: Error running Tharnax!\n";

std::string real_dir(const std::string &dir)
{
    char resolved[PATH_MAX];
    return realpath(dir.c_str(), resolved) ? resolved : dir;
}

// A stub in the sandbox's bin that records its arguments in <root>/<name>.log.
std::string add_stub(const LauncherSandbox &s, const std::string &name,
                     const std::string &extra = "")
{
    std::string log = s.root + "/" + name + ".log";
    write_recording_stub(s.bin + "/" + name, log, 0, extra);
    return log;
}

// The launcher's environment, with PATH = front (if any), the sandbox's bin,
// and a directory holding only sh (the uninstall command needs it).
EnvChanges actions_env(const LauncherSandbox &s, const std::string &front = "")
{
    std::string tools = s.root + "/tools";
    mkdir(tools.c_str(), 0755);
    if (symlink("/bin/sh", (tools + "/sh").c_str()) != 0 && !file_exists(tools + "/sh"))
        ADD_FAILURE() << "cannot link sh into " << tools;
    EnvChanges env = launcher_env(s);
    env.push_back("PATH=" + (front.empty() ? "" : front + ":") + s.bin + ":" + tools);
    return env;
}

// Waits until a log has at least count lines (the commands run in the
// background), at most five seconds; returns its lines.
std::vector<std::string> wait_for_lines(const std::string &log, size_t count)
{
    for (int waited = 0; waited < 5000 && split_lines(read_file(log)).size() < count; waited += 10)
        usleep(10 * 1000);
    return split_lines(read_file(log));
}

// The test program takes in the processes the launcher leaves behind (the
// browser runs in the background, a game in a session of its own).
const bool takes_in_orphans = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

// A log's lines once every process the launcher started has ended, so that
// a line too many shows as well: they are the test program's children once
// the launcher's child has gone.
std::vector<std::string> final_lines(const std::string &log)
{
    EXPECT_TRUE(takes_in_orphans);
    for (int waited = 0; waited < 10000; waited += 10) {
        pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended < 0 && errno == ECHILD)
            return split_lines(read_file(log));
        if (ended == 0)
            usleep(10 * 1000);
    }
    ADD_FAILURE() << "what the launcher started is still running";
    return split_lines(read_file(log));
}

// In the child: the launcher's start-up, the game located, the player at work.
void start_with_player(const std::vector<Reply> &script = {})
{
    start_launcher_in_child();
    determine_tharnax_path();
    answer_dialogs(script);
}

// Changes to the default settings, as the options dialog leaves them.
typedef void (*SettingsChange)(LaunchSettings *);
const SettingsChange kGame = [](LaunchSettings *) {};
const SettingsChange kServer = [](LaunchSettings *s) { s->dedicated = 1; };

void use_settings(SettingsChange change)
{
    LaunchSettings settings;
    settings_defaults(&settings);
    change(&settings);
    replace_current_settings(&settings);
}

std::string repeat(const std::string &text, int times)
{
    std::string result;
    for (int i = 0; i < times; i++)
        result += text;
    return result;
}

std::string netscape_remote_line(const std::string &url)
{
    return "<-remote> <openURL(" + url + ",new-window)> ";
}

// The launcher's window as the player sees it, with the command line and
// mode as the options dialog leaves them. Says when the window hides and
// comes back, and whether the backdrop moved in between.
int frame_when_hidden, light_when_hidden;

void on_main_window_hide(GtkWidget *, gpointer)
{
    frame_when_hidden = anim_frame;
    light_when_hidden = light_counter;
    printf("window hidden\n");
}

void on_main_window_show(GtkWidget *, gpointer)
{
    // Either may come round to where it was, but not both in a few seconds.
    bool still = anim_frame == frame_when_hidden && light_counter == light_when_hidden;
    printf("window back, backdrop still while hidden: %s\n", still ? "yes" : "no");
}

void show_window_for_play(SettingsChange change)
{
    start_with_player();
    GtkWidget *window = _widget("MainWindow");
    gtk_widget_show(window);
    g_signal_connect(window, "hide", G_CALLBACK(on_main_window_hide), nullptr);
    g_signal_connect(window, "show", G_CALLBACK(on_main_window_show), nullptr);
    use_settings(change);
}

} // namespace

TEST(WebPages, EachButtonOpensItsAddressInNetscape)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string log = add_stub(s, "netscape");
    ChildResult r = run_in_child(
        [&] {
            start_with_player();
            size_t opened = 0;
            for (unsigned action : {2u, 3u, 4u, 6u, 7u, 8u}) {
                run_action(action);
                wait_for_lines(log, ++opened); // one at a time, in order
            }
            printf("returned\n");
        },
        actions_env(s));
    EXPECT_EQ(r.out, "returned\n") << r.err;
    std::vector<std::string> expected;
    for (const std::string &url :
         {std::string(THARNAX_MAKER_SITE "/products/tharnax/"),
          "file://" + real_dir(s.bin) + "/README",
          std::string(THARNAX_MAKER_FAQ_SERVER "/faq.php3?view=index&product=Tharnax"),
          std::string(THARNAX_DEVELOPER_SITE "/"), std::string(THARNAX_MAKER_SITE "/"),
          std::string(THARNAX_GAME_SERVICE_SITE "/")})
        expected.push_back(netscape_remote_line(url));
    EXPECT_EQ(final_lines(log), expected);
    remove_tree(s.root);
}

// The launcher cannot reach the library's addresses; they must not drift
// apart.
TEST(WebPages, TheMakersHostsAreTheLibrarys)
{
    EXPECT_EQ(std::string(MAKER_HOME_URL), VORN_MAKER_WEB_SITE);
    EXPECT_EQ(std::string(PRODUCT_PAGE_URL).rfind(VORN_MAKER_WEB_SITE, 0), 0u);
    EXPECT_EQ(std::string(FAQ_PAGE_URL).rfind(VORN_SUPPORT_FAQ, 0), 0u);
}

// The README address and the uninstall script come from the file system:
// whatever the directory is called, they arrive as one argument, unexpanded.
TEST(GameDirectory, ReadmeAndUninstallGetThePathAsOneWord)
{
    for (const char *name : {"games", "my games", "it's $HOME `x` \"q\" \\ ;&"}) {
        SCOPED_TRACE(name);
        LauncherSandbox s = make_launcher_sandbox(false);
        std::string dir = s.root + "/" + name;
        mkdir(dir.c_str(), 0755);
        write_recording_stub(dir + "/tharnax", s.log);
        std::string uninstall_log = s.root + "/uninstall.log";
        write_file(dir + "/uninstall", "printf '%s\\n' \"$0\" >> '" + uninstall_log + "'\n");
        // No running browser: the second half of the command starts one.
        std::string log = add_stub(s, "netscape", "[ \"$1\" = -remote ] && exit 1");
        ChildResult r = run_in_child(
            [&] {
                start_with_player({YES, YES});
                run_action(3);
                wait_for_lines(log, 2);
                run_action(5);
                printf("returned\n");
            },
            actions_env(s, dir));
        EXPECT_EQ(r.out, "question: Uninstall: Are you SURE?! -> yes\n"
                         "question: Uninstall: Are you REALLY sure?! -> yes\n"
                         "message: All gone.\n"
                         "returned\n")
            << r.err;
        std::string readme = "file://" + real_dir(dir) + "/README";
        EXPECT_EQ(final_lines(log),
                  (std::vector<std::string>{netscape_remote_line(readme), "<" + readme + "> "}));
        EXPECT_EQ(split_lines(read_file(uninstall_log)),
                  std::vector<std::string>{real_dir(dir) + "/uninstall"});
        remove_tree(s.root);
    }
}

TEST(WebPages, FallbacksWhenNetscapeIsMissing)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string log = add_stub(s, "xdg-open");
    ChildResult r = run_in_child(
        [&] {
            start_with_player();
            run_action(4); // the address holds ? and &, which the shell must not see
            wait_for_lines(log, 1);
            run_action(3);
            printf("returned\n");
        },
        actions_env(s));
    EXPECT_EQ(r.out, "returned\n") << r.err;
    EXPECT_NE(r.err.find("tharnaxlaunch: netscape not found in PATH, opening the page with "
                         "xdg-open\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(final_lines(log),
              (std::vector<std::string>{"<" THARNAX_MAKER_FAQ_SERVER
                                        "/faq.php3?view=index&product=Tharnax> ",
                                        "<file://" + real_dir(s.bin) + "/README> "}));

    // Neither browser: a directory and a file that cannot run do not count.
    remove(log.c_str());
    remove((s.bin + "/xdg-open").c_str());
    mkdir((s.bin + "/netscape").c_str(), 0755);
    write_file(s.bin + "/xdg-open", "#!/bin/sh\necho ran >> '" + log + "'\n", 0644);
    r = run_in_child(
        [&] {
            start_with_player();
            run_action(2);
            printf("returned\n");
        },
        actions_env(s));
    EXPECT_EQ(r.out, "message: Couldn't run Netscape! Make sure it's in your path!\nreturned\n")
        << r.err;
    EXPECT_NE(r.err.find("tharnaxlaunch: neither netscape nor xdg-open found in PATH\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(final_lines(log), std::vector<std::string>{});
    remove_tree(s.root);
}

TEST(Game, StartsInTheBackgroundAndTheLauncherEnds)
{
    const std::string dedicated_args = "<--dedicated> <Dedicated.cfg> <--framecap> <30> ";
    struct Case {
        const char *what;
        SettingsChange settings;
        std::vector<std::string> terminals; // stubs in PATH
        std::string runner;                 // the program that must have been run
        std::string args;                   // its arguments after the game's path
        std::string err;
    } cases[] = {
        {"a game", kGame, {"xterm"}, "tharnax", "<--rend_glide> ", ""},
        {"a dedicated server",
         kServer,
         {"xterm", "x-terminal-emulator"},
         "xterm",
         dedicated_args,
         ""},
        // The mode decides, whatever the paths in the line say.
        {"a game with --dedicated inside a path",
         [](LaunchSettings *s) {
             s->cdrom = 1;
             strcpy(s->cd_path, "/mnt/--dedicated");
         },
         {"xterm"},
         "tharnax",
         "<--cdrom> </mnt/--dedicated> <--rend_glide> ",
         ""},
        {"a dedicated server without xterm",
         kServer,
         {"x-terminal-emulator"},
         "x-terminal-emulator",
         dedicated_args,
         "tharnaxlaunch: xterm not found in PATH, using x-terminal-emulator\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        for (const std::string &terminal : c.terminals)
            add_stub(s, terminal);
        ChildResult r = run_in_child(
            [&] {
                start_with_player();
                use_settings(c.settings);
                run_action(0);
                printf("returned\n");
            },
            actions_env(s));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "") << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        std::string game = real_dir(s.bin) + "/tharnax";
        std::string log = c.runner == "tharnax" ? s.log : s.root + "/" + c.runner + ".log";
        std::string line = c.runner == "tharnax"
                               ? c.args
                               : "<-T> <Tharnax Dedicated Server> <-e> <" + game + "> " + c.args;
        EXPECT_EQ(final_lines(log), std::vector<std::string>{line});
        if (c.runner != "tharnax") {
            EXPECT_EQ(read_file(s.log), "") << "the stub terminal must not start the game";
        }
        remove_tree(s.root);
    }
}

TEST(Game, FailuresKeepTheLauncherOpenAndRunNothing)
{
    struct Case {
        const char *what;
        SettingsChange settings;
        bool game_gone; // the game's file lost its execute permission
        const char *message;
        const char *err; // "%s" is the game's path
    } cases[] = {
        {"the command line too long",
         [](LaunchSettings *s) {
             s->dedicated = 1;
             memset(s->dedicated_config, 'c', sizeof s->dedicated_config - 1);
         },
         false,
         "message: The command line for Tharnax is too long. Please use shorter paths in the "
         "options.\n",
         "tharnaxlaunch: the game's command line is too long\n"},
        {"the game no longer executable", kGame, true, GAME_START_FAILED,
         "tharnaxlaunch: the game %s is no longer executable\n"},
        {"no terminal for the server", kServer, false, GAME_START_FAILED,
         "tharnaxlaunch: no terminal (xterm or x-terminal-emulator) found in PATH\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [&] {
                start_with_player();
                use_settings(c.settings);
                if (c.game_gone)
                    chmod((std::string(game_dir) + game_exe_name).c_str(), 0644);
                run_action(0);
                printf("returned\n");
            },
            actions_env(s));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, std::string(c.message) + "returned\n") << r.err;
        char err[PATH_MAX + 200];
        snprintf(err, sizeof err, c.err, (real_dir(s.bin) + "/tharnax").c_str());
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
        EXPECT_EQ(final_lines(s.log), std::vector<std::string>{});
        remove_tree(s.root);
    }
}

// A game (or the server's terminal) that ends with a failure in its first
// seconds brings the window back with what it said, and the launcher stays.
TEST(Game, ThatEndsAtOnceBringsTheWindowBackWithItsLastWords)
{
    static const char kLibrary[] = "/opt/tharnax/tharnax: error while loading shared libraries: "
                                   "libfoo.so.1: cannot open shared object file: No such file or "
                                   "directory";
    const std::string kMissingLibrary = "echo '" + std::string(kLibrary) + "' >&2";
    const std::vector<std::string> kAsLogged; // the log's lines, as they are
    struct Case {
        const char *what;
        SettingsChange settings;
        const char *shell_line; // run as it is instead of Play, after the game's path
        std::string game;       // shell lines of the stub game, then it exits with
        int game_status;        // this
        const char *xterm;      // shell lines of a stub xterm, if there is one
        bool log_blocked;       // no log can be created
        std::string log_holds;
        std::string header;
        std::vector<std::string> shown; // the lines of the message
    } cases[] = {
        {"a missing shared library", kGame, nullptr, kMissingLibrary, 127, nullptr, false, kLibrary,
         "Tharnax ended at once (status 127).", kAsLogged},
        {"killed by a signal", kGame, nullptr, "kill -KILL $$", 0, nullptr, false, "",
         "Tharnax ended at once (killed by signal 9: Killed).", kAsLogged},
        {"the dedicated server's terminal fails", kServer, nullptr, "", 0,
         "echo \"xterm: Xt error: Can't open display: :99\" >&2\nexit 1", false,
         "xterm: Xt error: Can't open display: :99",
         "The dedicated server's terminal (xterm) ended at once (status 1).", kAsLogged},
        // Play quotes every value, so only a line given as it is can be wrong.
        {"the shell refuses the line", kGame, " --rend_glide (", "", 0, nullptr, false,
         "Syntax error", "Tharnax ended at once (status 2).", kAsLogged},
        // The last ten lines that are not blank, from the end of a long log,
        // cut to 160 characters, invalid and control characters made
        // visible; the window stays hidden, and the backdrop still, for as
        // long as the game runs.
        {"much output, some of it not text, after half a second",
         kGame,
         nullptr,
         "i=1; while [ $i -le 2000 ]; do echo \"line $i\"; i=$((i + 1)); done\n"
         "printf 'bad \\377 byte\\033[0m\\tend\\r\\n'\n"
         "printf '%0200d\\n' 0 | /usr/bin/sed 's/0/\xC3\xA9/g'\n"
         "printf '\\n  \\n\\r\\n'\n"
         "/usr/bin/sleep 0.5",
         3,
         nullptr,
         false,
         "line 2000\n",
         "Tharnax ended at once (status 3).",
         {"line 1993", "line 1994", "line 1995", "line 1996", "line 1997", "line 1998", "line 1999",
          "line 2000", "bad \xEF\xBF\xBD byte\xEF\xBF\xBD[0m end",
          repeat("\xC3\xA9", 159) + "\xE2\x80\xA6"}},
        {"no log can be created",
         kGame,
         nullptr,
         kMissingLibrary,
         127,
         nullptr,
         true,
         "",
         "Tharnax ended at once (status 127).",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        write_recording_stub(s.bin + "/tharnax", s.log, c.game_status, c.game);
        if (c.xterm)
            write_recording_stub(s.bin + "/xterm", s.root + "/xterm.log", 0, c.xterm);
        std::string log = s.prefs + "/last-run.log";
        if (c.log_blocked) {
            mkdir(log.c_str(), 0755);
            mkdir((log + ".1").c_str(), 0755);
            write_file(log + ".1/kept", "");
        }
        ChildResult r = run_in_child(
            [&] {
                show_window_for_play(c.settings);
                if (c.shell_line)
                    run_game((std::string(game_dir) + game_exe_name + c.shell_line).c_str(),
                             "Tharnax");
                else
                    run_action(0);
                printf("window shown=%d\nreturned\n",
                       GTK_WIDGET_VISIBLE(_widget("MainWindow")) ? 1 : 0);
            },
            actions_env(s));

        std::string logged = c.log_blocked ? "" : read_file(log);
        EXPECT_NE(logged.find(c.log_holds), std::string::npos) << logged;
        std::vector<std::string> shown = c.shown.empty() ? split_lines(logged) : c.shown;
        std::string message = c.header + "\n";
        for (const std::string &line : shown)
            message += "\n" + line;
        if (c.log_blocked)
            message += "\nIts output went to the launcher's standard error.";
        else if (shown.empty())
            message += "\nIt wrote nothing. Its log is " + log;
        else
            message += "\n\nThe whole output is in " + log;
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "window hidden\nwindow back, backdrop still while hidden: yes\nmessage: " +
                             message + "\nwindow shown=1\nreturned\n")
            << r.err;
        if (c.log_blocked) {
            EXPECT_NE(r.err.find("tharnaxlaunch: cannot create " + log +
                                 ": Is a directory; the game's output goes to standard error\n"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(kLibrary), std::string::npos) << r.err;
        }
        if (c.xterm) {
            EXPECT_EQ(read_file(s.log), "") << "the stub terminal must not start the game";
        }
        remove_tree(s.root);
    }
}

// The log's name is not trusted when the last run's log cannot be kept: a
// link there is never followed, and the game's output goes to standard error.
TEST(Game, ItsLogIsNeverWrittenThroughALink)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_recording_stub(s.bin + "/tharnax", s.log, 1, "echo 'the last words' >&2");
    const std::string log = s.prefs + "/last-run.log", bashrc = s.home + "/.bashrc";
    write_file(bashrc, "alias ls='ls -F'\n");
    ASSERT_EQ(symlink(bashrc.c_str(), log.c_str()), 0);
    mkdir((log + ".1").c_str(), 0755); // the old log cannot be kept
    write_file(log + ".1/kept", "");
    ChildResult r = run_in_child(
        [&] {
            show_window_for_play(kGame);
            run_action(0);
        },
        actions_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(bashrc), "alias ls='ls -F'\n");
    EXPECT_NE(r.out.find("message: Tharnax ended at once (status 1).\n\nIts output went to the "
                         "launcher's standard error."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("tharnaxlaunch: cannot create " + log + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the last words"), std::string::npos) << r.err;
    remove_tree(s.root);
}

// A log that cannot take the game's output (a full disk, a quota, a size
// limit) is said to be so in the system's words, not taken for silence. A
// file size limit stands in for the full disk here.
TEST(Game, ALogThatCannotBeWrittenIsSaidToBeSo)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_recording_stub(s.bin + "/tharnax", s.root + "/unwritten.log", 127,
                         "echo 'the last words' >&2");
    const std::string log = s.prefs + "/last-run.log";
    ChildResult r = run_in_child(
        [&] {
            show_window_for_play(kGame);
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails, as on a full disk
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
            run_action(0);
        },
        actions_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("message: Tharnax ended at once (status 127).\n\nIts output cannot be "
                         "written to " +
                         log + ": " + strerror(EFBIG) + "\n"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(read_file(log), "");
    remove_tree(s.root);
}

// A game still running when the watch is over keeps running in a session of
// its own, its output in the log and nothing for it to read, and the
// launcher ends, without waiting for it.
TEST(Game, ThatKeepsRunningOutlivesTheLauncher)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string facts = s.root + "/facts";
    write_recording_stub(s.bin + "/tharnax", s.log, 0,
                         "links=$(/usr/bin/readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                         "printf '%s\\n%s\\n' \"$links\" $$ > '" +
                             facts + "'\nexec /usr/bin/sleep 10");
    ChildResult r = run_in_child(
        [&] {
            show_window_for_play(kGame);
            run_action(0);
            printf("returned\n");
        },
        actions_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "window hidden\n") << r.err;
    std::vector<std::string> lines = split_lines(read_file(facts));
    ASSERT_EQ(lines.size(), 4u);
    std::string log = s.prefs + "/last-run.log";
    EXPECT_EQ(lines[0], "/dev/null");
    EXPECT_EQ(lines[1], log);
    EXPECT_EQ(lines[2], log);
    int game = atoi(lines[3].c_str());
    // /proc/<pid>/stat: pid (name) state ppid pgrp session ...
    std::string stat = read_file("/proc/" + lines[3] + "/stat");
    char state = '?';
    int session = 0;
    sscanf(stat.c_str() + stat.rfind(')') + 1, " %c %*d %*d %d", &state, &session);
    EXPECT_NE(state, 'Z') << stat;
    EXPECT_NE(state, '?') << "the game ended with the launcher";
    EXPECT_EQ(session, game) << stat;
    if (game > 0)
        kill(game, SIGKILL);
    remove_tree(s.root);
}

TEST(Uninstall, RunsOnlyAfterTwoYesAndReportsTheScriptsResult)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string log = s.root + "/uninstall.log";
    std::string status = s.root + "/status";
    write_file(s.bin + "/uninstall", "printf '%s\\n' \"$0\" >> '" + log + "'\nread code < '" +
                                         status + "'\nexit $code\n");
    ChildResult r = run_in_child(
        [&] {
            start_with_player({NO, YES, NO, CLOSE, YES, CLOSE, YES, YES, YES, YES});
            write_file(status, "0\n");
            for (int i = 0; i < 5; i++) { // four refusals, then the script succeeds
                run_action(5);
                printf("returned\n");
            }
            write_file(status, "3\n");
            run_action(5);
            printf("returned\n");
        },
        actions_env(s));
    const std::string sure = "question: Uninstall: Are you SURE?! -> ";
    const std::string really = "question: Uninstall: Are you REALLY sure?! -> ";
    EXPECT_EQ(r.out, sure + "no\nreturned\n" +                           //
                         sure + "yes\n" + really + "no\nreturned\n" +    //
                         sure + "close\nreturned\n" +                    //
                         sure + "yes\n" + really + "close\nreturned\n" + //
                         sure + "yes\n" + really + "yes\nmessage: All gone.\nreturned\n" + sure +
                         "yes\n" + really +
                         "yes\nmessage: Error while trying to uninstall!\nreturned\n")
        << r.err;
    std::string script = real_dir(s.bin) + "/uninstall";
    EXPECT_EQ(split_lines(read_file(log)), (std::vector<std::string>{script, script}));
    remove_tree(s.root);
}

TEST(Actions, SetupPowerAndIndexesOutOfRange)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            start_with_player();
            run_action(1);
            printf("options shown=%d\n", GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0);
            run_action(9);
            printf("returned\n");
        },
        actions_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "options shown=1\n") << r.err;

    for (unsigned index : {10u, UINT_MAX}) {
        r = run_in_child(
            [&] {
                start_with_player();
                run_action(index);
                printf("returned\n");
            },
            actions_env(s));
        EXPECT_EQ(r.exit_code, 7) << index;
        EXPECT_EQ(r.out, "message: INTERNAL ERROR IN THARNAX LAUNCHER!\n") << r.err;
    }
    remove_tree(s.root);
}
