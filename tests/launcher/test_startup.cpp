// The launcher program as a player starts it, on a private X server: its
// ways out at start-up, its options, closing its window, and what it tells
// the player when it shows.
#include "app/startup.h"
#include "launcher_test_util.h"
#include "look/widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{

RunningProgram start_launcher(const LauncherSandbox &s, const EnvChanges &extra = {},
                              const std::vector<std::string> &args = {})
{
    EnvChanges env = launcher_env(s);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = {LAUNCHER};
    argv.insert(argv.end(), args.begin(), args.end());
    return start_program(argv, env);
}

ChildResult run_launcher(const LauncherSandbox &s, const EnvChanges &extra = {},
                         const std::vector<std::string> &args = {})
{
    RunningProgram p = start_launcher(s, extra, args);
    return finish_program(p, 20);
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(Startup, GameMissingShowsMessageBeforeTheWindowThenEnds33)
{
    LauncherSandbox s = make_launcher_sandbox(false);
    RunningProgram p = start_launcher(s);
    std::string box = wait_for_window("^Tharnax Message$");
    ASSERT_NE(box, "");
    EXPECT_TRUE(visible_windows("^Tharnax$").empty()) << "the main window must not be shown";
    // The OK button holds the keyboard focus: Enter dismisses the box.
    xdotool({"windowfocus", "--sync", box});
    xdotool({"key", "--clearmodifiers", "Return"});
    ChildResult r = finish_program(p, 10);
    EXPECT_EQ(r.exit_code, 33) << r.err;
    remove_tree(s.root);
}

TEST(Startup, FatalConditionsBeforeTheWindow)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string empty_data = s.root + "/nodata";
    std::string reduced_data = s.root + "/reduced";
    mkdir(empty_data.c_str(), 0755);
    mkdir(reduced_data.c_str(), 0755);
    write_file(reduced_data + "/tharnaxlaunch.glade",
               "<?xml version=\"1.0\"?>\n<glade-interface>\n"
               "<widget class=\"GtkWindow\" id=\"other\"/>\n</glade-interface>\n");
    struct Case {
        const char *what;
        EnvChanges env;
        int status;
        std::string err_end;
    } cases[] = {
        {"no interface description",
         {"THARNAX_DATA=" + empty_data},
         34,
         "Something bad happened while creating the interface!"},
        {"a widget missing",
         {"THARNAX_DATA=" + reduced_data},
         99,
         "Widget [MainWindow] not found!\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = run_launcher(s, c.env);
        EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.err;
        EXPECT_TRUE(ends_with(r.err, c.err_end)) << c.what << "\n" << r.err;
    }
    remove_tree(s.root);
}

TEST(Startup, HelpAfterToolkitOptions)
{
    LauncherSandbox s = make_launcher_sandbox();
    // The display comes only from --display, which GTK+ takes out before the
    // library parses the rest.
    std::string display = getenv("DISPLAY");
    ChildResult r = run_launcher(s, {"DISPLAY"}, {"--display", display, "--help"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\nUsage: tharnaxlaunch [options]\n     [-h | --help]"), std::string::npos)
        << r.out;
    EXPECT_TRUE(ends_with(r.out, "Run the Vorn Trovek support tool\n1.4.0\n")) << r.out;

    r = run_launcher(s, {}, {"--version"});
    EXPECT_EQ(r.out, "Tharnax launcher for Linux 1.4.0\nBuilt with glibc-2.1 on x86\n");
    remove_tree(s.root);
}

TEST(Startup, ClosingTheMainWindowEnds0)
{
    LauncherSandbox s = make_launcher_sandbox();
    RunningProgram p = start_launcher(s);
    std::string window = wait_for_window("^Tharnax$");
    ASSERT_NE(window, "");
    close_window(window);
    ChildResult r = finish_program(p, 10);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    remove_tree(s.root);
}

namespace
{

// In a child: start-up and the window as main() brings them up, every
// message read out and dismissed. Showing the window returns once what it
// had to tell has been told.
void start_and_read_messages()
{
    start_launcher_in_child();
    answer_dialogs();
    show_launcher_window();
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        count++;
    return count;
}

} // namespace

// The game crashed after the launcher had gone: the next start says so in
// the message box, once; the start after that says nothing.
TEST(Startup, AGameCrashIsToldInAMessageAtTheNextStartOnly)
{
    LauncherSandbox s = make_launcher_sandbox();
    const std::string report = s.prefs + "/stack-trace.txt";
    write_file(report, "\nBUG! (Segmentation Fault)  Going down hard...\nTharnax for Linux 1.4.0\n"
                       "Fault:\n{\n\ttime 2026-12-17T13:45:07Z\n}\n"
                       "Support: support@vorn.example.com\n");
    ChildResult first = run_in_child(start_and_read_messages, launcher_env(s));
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(count_of(first.out, "message: "), 1u) << first.out;
    EXPECT_NE(first.out.find("message: Tharnax stopped because of an error on "), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("\n" + report + "\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("support@vorn.example.com"), std::string::npos) << first.out;

    ChildResult second = run_in_child(start_and_read_messages, launcher_env(s));
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(count_of(second.out, "message: "), 0u) << second.out;
    remove_tree(s.root);
}
