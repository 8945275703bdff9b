// The launcher as a player uses it: the real program on a private X server,
// driven only by pointer and key events, with stub programs recording what
// they are started with.
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <glade/glade.h>
#include <gtk/gtk.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <time.h>

namespace
{

struct Place {
    int x = 0, y = 0;
};

// Where the options dialog's widgets sit inside its window: the same
// description on the same X server lays out the same way, so a child builds
// it and reports the middle of each widget.
std::map<std::string, Place> options_dialog_layout()
{
    ChildResult r = run_in_child([] {
        gtk_init(nullptr, nullptr);
        init_dialog_style(); // the launcher's focus line takes room
        GladeXML *xml = glade_xml_new(SOURCE_DIR "/data/tharnaxlaunch.glade", NULL, NULL);
        GtkWidget *dialog = glade_xml_get_widget(xml, "options_dlg");
        gtk_widget_show(dialog);
        while (gtk_events_pending())
            gtk_main_iteration();
        for (const char *name : {"opt_dedicated", "opt_nosound", "opts_ok", "opts_cancel"}) {
            GtkWidget *widget = glade_xml_get_widget(xml, name);
            int x, y;
            gtk_widget_translate_coordinates(widget, dialog, widget->allocation.width / 2,
                                             widget->allocation.height / 2, &x, &y);
            printf("%s %d %d\n", name, x, y);
        }
    });
    std::map<std::string, Place> layout;
    std::istringstream lines(r.out);
    std::string name;
    Place place;
    while (lines >> name >> place.x >> place.y)
        layout[name] = place;
    return layout;
}

// The middle of each button on the backdrop.
const Place kPlay = {133, 126}, kSetup = {133, 177}, kPower = {470, 401};

struct Session {
    LauncherSandbox sandbox;
    RunningProgram launcher;
    std::string window;
};

// A first start: no preference directory yet. A stub xterm runs what it is
// asked to, so a dedicated server reaches the stub game as well.
Session start_first_time()
{
    Session s;
    s.sandbox = make_launcher_sandbox();
    remove_tree(s.sandbox.home + "/.vorn");
    write_recording_stub(s.sandbox.bin + "/xterm", s.sandbox.root + "/xterm.log", 0,
                         "shift 3\n\"$@\"");
    s.launcher = start_program({LAUNCHER}, launcher_env(s.sandbox));
    s.window = wait_for_window("^Tharnax$");
    return s;
}

// Opens the options, makes it a dedicated server without sound, and leaves
// with the given button.
void change_options(Session &s, const char *leave_with)
{
    static const std::map<std::string, Place> layout = options_dialog_layout();
    click_at(s.window, kSetup.x, kSetup.y);
    std::string dialog = wait_for_window("^Tharnax Options$");
    ASSERT_NE(dialog, "");
    for (const char *name : {"opt_dedicated", "opt_nosound", leave_with})
        click_at(dialog, layout.at(name).x, layout.at(name).y);
    EXPECT_TRUE(windows_gone("^Tharnax Options$"));
}

} // namespace

TEST(EndToEnd, FirstStartOptionsOkThenPlay)
{
    Session s = start_first_time();
    ASSERT_NE(s.window, "");
    change_options(s, "opts_ok");
    std::string saved = read_file(s.sandbox.settings);
    EXPECT_NE(saved.find("execmode=dedicated \n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("nosound=y \n"), std::string::npos) << saved;

    click_at(s.window, kPlay.x, kPlay.y);
    ChildResult r = finish_program(s.launcher, 10);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Creating Vorn preferences directory: " + s.sandbox.home +
                         "/.vorn/\nCreating tharnax preferences directory: " + s.sandbox.prefs +
                         "\n");
    // The server runs in a terminal window, which starts the game.
    std::string game = s.sandbox.bin + "/tharnax";
    EXPECT_EQ(wait_for_file(s.sandbox.root + "/xterm.log"),
              "<-T> <Tharnax Dedicated Server> <-e> <" + game +
                  "> <--dedicated> <Dedicated.cfg> <--framecap> <30> <--nosound> \n");
    EXPECT_EQ(wait_for_file(s.sandbox.log),
              "<--dedicated> <Dedicated.cfg> <--framecap> <30> <--nosound> \n");
    remove_tree(s.sandbox.root);
}

TEST(EndToEnd, CancelKeepsTheDefaults)
{
    Session s = start_first_time();
    ASSERT_NE(s.window, "");
    change_options(s, "opts_cancel");
    EXPECT_EQ(read_file(s.sandbox.settings), "");
    click_at(s.window, kPlay.x, kPlay.y);
    ChildResult r = finish_program(s.launcher, 10);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(wait_for_file(s.sandbox.log), "<--rend_glide> \n");
    EXPECT_FALSE(file_exists(s.sandbox.root + "/xterm.log"));
    remove_tree(s.sandbox.root);
}

// A game that dies at once brings the window back with the message; once the
// game is mended, Play starts it and the launcher ends. The log of the run
// before is kept beside the new one.
TEST(EndToEnd, AGameThatEndsAtOnceBringsTheWindowBackAndPlayWorksAgain)
{
    Session s = start_first_time();
    ASSERT_NE(s.window, "");
    std::string game = s.sandbox.bin + "/tharnax";
    std::string complaint = game + ": error while loading shared libraries: libfoo.so.1: cannot "
                                   "open shared object file: No such file or directory";
    write_recording_stub(game, s.sandbox.log, 127, "echo '" + complaint + "' >&2");
    click_at(s.window, kPlay.x, kPlay.y);
    std::string box = wait_for_window("^Tharnax Message$");
    ASSERT_NE(box, "");
    EXPECT_EQ(visible_windows("^Tharnax$"), std::vector<std::string>{s.window});
    xdotool({"windowfocus", "--sync", box});
    xdotool({"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(windows_gone("^Tharnax Message$"));

    write_recording_stub(game, s.sandbox.log, 0, "echo started");
    click_at(s.window, kPlay.x, kPlay.y);
    ChildResult r = finish_program(s.launcher, 10);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string log = s.sandbox.prefs + "/last-run.log";
    EXPECT_NE(r.err.find("tharnaxlaunch: Tharnax ended at once (status 127); its output is in " +
                         log + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(log + ".1"), complaint + "\n");
    EXPECT_EQ(read_file(log), "started\n");
    EXPECT_EQ(read_file(s.sandbox.log), "<--rend_glide> \n<--rend_glide> \n");
    remove_tree(s.sandbox.root);
}

TEST(EndToEnd, EscapeAndPowerEndTheLauncher)
{
    for (const char *way : {"escape", "power"}) {
        SCOPED_TRACE(way);
        Session s = start_first_time();
        ASSERT_NE(s.window, "");
        if (std::string(way) == "escape") {
            xdotool({"windowfocus", "--sync", s.window});
            xdotool({"key", "Escape"});
        } else {
            click_at(s.window, kPower.x, kPower.y);
        }
        ChildResult r = finish_program(s.launcher, 10);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(file_exists(s.sandbox.log)) << "the game must not start";
        remove_tree(s.sandbox.root);
    }
}

TEST(Install, InstalledLauncherStartsThroughItsLink)
{
    std::string prefix = make_temp_dir();
    ChildResult install = run_program({"cmake", "--install", BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exit_code, 0) << install.err;
    for (const char *file :
         {"/bin/tharnaxlaunch", "/lib/tharnaxlaunch/tharnaxlaunch",
          "/lib/tharnaxlaunch/tharnaxlaunch.glade", "/lib/tharnaxlaunch/pixmaps/backdrop.xpm",
          "/lib/tharnaxlaunch/pixmaps/powerd.xpm", "/lib/tharnaxlaunch/pixmaps/2x/backdrop.xpm",
          "/lib/tharnaxlaunch/pixmaps/2x/powerd.xpm", "/share/applications/tharnaxlaunch.desktop",
          "/share/icons/hicolor/48x48/apps/tharnaxlaunch.png", "/include/vorn.h", "/lib/libvorn.a",
          "/lib/pkgconfig/vorn.pc"})
        EXPECT_TRUE(file_exists(prefix + file)) << file;

    LauncherSandbox s = make_launcher_sandbox();
    EnvChanges env = launcher_env(s);
    env.push_back("THARNAX_DATA"); // it must find its data through the link alone
    RunningProgram launcher = start_program({prefix + "/bin/tharnaxlaunch"}, env);
    std::string window = wait_for_window("^Tharnax$");
    EXPECT_NE(window, "");
    click_at(window, kPower.x, kPower.y);
    ChildResult r = finish_program(launcher, 10);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Could not load pixmap"), std::string::npos) << r.err;
    remove_tree(s.root);
    remove_tree(prefix);
}

// Whatever the settings file holds, or wherever it cannot be, the window
// comes up, the player is told what happened, and Play starts the game.
TEST(EndToEnd, TheLauncherStartsWhateverItsSettingsFileHolds)
{
    struct Case {
        const char *what;
        std::string settings;  // the file's bytes, if there is one
        EnvChanges env;        // beside the sandbox's
        const char *game_dir;  // the game's directory in the sandbox ("" for bin)
        bool told;             // the message box comes up
        std::string err;       // a line on standard error
        std::string game_args; // what the game is started with
    } cases[] = {
        {"a line without \"=\"",
         "[tharnax]\nnosound=y\nwindowed\n",
         {},
         "",
         true,
         "could not be read; it is kept as",
         "<--rend_glide> "},
        {"no home to save settings in",
         "",
         {"HOME=/dev/null"},
         "",
         true,
         "tharnaxlaunch: the settings cannot be saved to /dev/null/",
         "<--rend_glide> "},
        {"values that are neither of their pair",
         "[tharnax]\nexecmode=Game\nrenderer=OpenGL\nnosound=y\n",
         {},
         "",
         false,
         "tharnaxlaunch: the setting renderer=OpenGL is neither \"glide\" nor \"opengl\"; using "
         "\"glide\"\n",
         "<--nosound> <--rend_glide> "},
        {"\"--dedicated\" inside the paths of a game",
         "[tharnax]\ncdrom=y\ncdpath=/media/my--dedicated-disc\n",
         {},
         "srv--dedicated",
         false,
         "",
         "<--cdrom> </media/my--dedicated-disc> <--rend_glide> "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox(c.game_dir[0] == '\0');
        EnvChanges env = launcher_env(s);
        if (c.game_dir[0] != '\0') {
            std::string dir = s.root + "/" + c.game_dir;
            mkdir(dir.c_str(), 0755);
            write_recording_stub(dir + "/tharnax", s.log);
            env.push_back("PATH=" + s.bin + ":" + dir + ":/usr/bin:/bin");
        }
        std::string xterm_log = s.root + "/xterm.log";
        write_recording_stub(s.bin + "/xterm", xterm_log);
        if (!c.settings.empty())
            write_file(s.settings, c.settings);
        env.insert(env.end(), c.env.begin(), c.env.end());
        RunningProgram launcher = start_program({LAUNCHER}, env);

        std::string window = wait_for_window("^Tharnax$");
        ASSERT_NE(window, "");
        if (c.told) {
            std::string box = wait_for_window("^Tharnax Message$");
            ASSERT_NE(box, "");
            xdotool({"windowfocus", "--sync", box});
            xdotool({"key", "--clearmodifiers", "Return"});
            EXPECT_TRUE(windows_gone("^Tharnax Message$"));
        } else {
            // The message shows before the launcher takes its first event.
            EXPECT_TRUE(events_handled(window));
        }
        if (!visible_windows("^Tharnax Message$").empty()) {
            ADD_FAILURE() << "a message is up";
            kill(launcher.pid, SIGKILL); // it would keep Play from working
        }
        click_at(window, kPlay.x, kPlay.y);
        ChildResult r = finish_program(launcher, 10);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(wait_for_file(s.log), c.game_args + "\n");
        EXPECT_FALSE(file_exists(xterm_log)) << "a game is not a dedicated server";
        if (c.told && c.env.empty()) {
            EXPECT_EQ(read_file(s.settings + ".damaged"), c.settings);
            EXPECT_EQ(read_file(s.settings), "");
        } else if (!c.settings.empty()) {
            EXPECT_EQ(read_file(s.settings), c.settings) << "nothing is saved without OK";
        }
        remove_tree(s.root);
    }
}
