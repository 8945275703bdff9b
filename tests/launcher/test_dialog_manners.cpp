// The launcher's dialogs as a player meets them: the real program on a
// private X server, driven with keys and clicks through xdotool, at scales
// 1, 2 and 3. The screen holds the window at 3.
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "look/scale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <gdk/gdkx.h>
#include <algorithm>
#include <map>
#include <sstream>
#include <time.h>

namespace
{

// Keys typed into a window that has the keyboard focus; returns once the
// launcher has handled them.
void keys_to(const std::string &window, const std::vector<std::string> &keys)
{
    xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> args = {"key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(args);
    events_handled(window);
}

// The launcher's visible window whose name matches, once the keys or
// clicks that open it have been handled: "" when there is none.
std::string shown(const std::string &name_regex)
{
    std::vector<std::string> ids = visible_windows(name_regex);
    return ids.empty() ? "" : ids.front();
}

// A launcher and its sandbox, both gone with the session, whatever way
// the test ends.
struct Session {
    LauncherSandbox sandbox;
    RunningProgram launcher;
    std::string window;
    std::string uninstall_log;

    Session() = default;
    Session(Session &&from) noexcept
        : sandbox(from.sandbox), launcher(from.launcher), window(from.window),
          uninstall_log(from.uninstall_log)
    {
        from.launcher.pid = -1;
        from.sandbox.root.clear();
    }
    ~Session()
    {
        if (launcher.pid > 0) {
            kill(launcher.pid, SIGKILL);
            finish_program(launcher, 5);
        }
        if (!sandbox.root.empty())
            remove_tree(sandbox.root);
    }
};

// The launcher at a scale, with the game (and its uninstall script) as stubs
// that record their calls, and a settings file when one is given.
Session start_launcher(const char *scale = "1", const std::string &settings = "")
{
    Session s;
    s.sandbox = make_launcher_sandbox();
    s.uninstall_log = s.sandbox.root + "/uninstall.log";
    write_recording_stub(s.sandbox.bin + "/uninstall", s.uninstall_log);
    if (!settings.empty())
        write_file(s.sandbox.settings, settings);
    EnvChanges env = with_scale(launcher_env(s.sandbox), scale);
    move_pointer(0, 0); // off the window, where it moves nothing
    s.launcher = start_program({LAUNCHER}, env);
    s.window = wait_for_window("^Tharnax$");
    if (!s.window.empty() && !events_handled(s.window)) // in its main loop, taking keys
        s.window.clear();
    return s;
}

ChildResult quit(Session &s)
{
    keys_to(s.window, {"Escape"});
    return finish_program(s.launcher, 5);
}

// From the main window's first key: the mark shows on Play, then Tab
// moves it along the buttons in action order.
void run_button(Session &s, int index)
{
    std::vector<std::string> keys(index + 1, "Tab");
    keys.push_back("Return");
    keys_to(s.window, keys);
}

enum { SETUP = 1, UNINSTALL = 5 };

// The window's pixels, as an RGB buffer, through a connection of its own.
struct Pixels {
    int width = 0, height = 0;
    std::string rgb;
    int at(int x, int y, int c) const { return (unsigned char)rgb[(y * width + x) * 3 + c]; }
};

Pixels pixels_of(const std::string &window)
{
    ChildResult r = run_in_child([&window] {
        gtk_init(nullptr, nullptr);
        GdkWindow *w = gdk_window_foreign_new((GdkNativeWindow)strtoul(window.c_str(), 0, 10));
        int width, height;
        gdk_drawable_get_size(w, &width, &height);
        GdkPixbuf *p = gdk_pixbuf_get_from_drawable(NULL, w, gdk_colormap_get_system(), 0, 0, 0,
                                                    0, width, height);
        printf("%d %d\n", width, height);
        for (int y = 0; y < height; y++)
            fwrite(gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p), 1,
                   (size_t)width * gdk_pixbuf_get_n_channels(p), stdout);
    });
    Pixels px;
    size_t header = r.out.find('\n');
    sscanf(r.out.c_str(), "%d %d", &px.width, &px.height);
    px.rgb = r.out.substr(header + 1);
    if (px.rgb.size() != (size_t)px.width * px.height * 3)
        px.width = px.height = 0;
    return px;
}

// How thick the line is that two pictures of a window differ by: the
// pixels that differ strongly, over the length of the rectangle around
// them. A solid frame of width w gives w; a dotted line of one pixel, half.
double line_thickness(const Pixels &a, const Pixels &b)
{
    int changed = 0, left = a.width, right = -1, top = a.height, bottom = -1;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            int change = 0;
            for (int c = 0; c < 3; c++)
                change += abs(a.at(x, y, c) - b.at(x, y, c));
            if (change <= 300)
                continue;
            changed++;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (changed == 0)
        return 0;
    return changed / (2.0 * ((right - left + 1) + (bottom - top + 1)));
}

} // namespace

// The worst case: the focus once moved to Yes and the question closed
// without an answer must not make Return, Return, Return uninstall.
TEST(Question, OpensOnNoEachTime)
{
    Session s = start_launcher();
    ASSERT_NE(s.window, "");
    run_button(s, UNINSTALL);
    std::string question = shown("^Tharnax Question$");
    ASSERT_NE(question, "");
    keys_to(question, {"Tab"}); // to Yes
    close_window(question);
    ASSERT_TRUE(windows_gone("^Tharnax Question$"));

    keys_to(s.window, {"Return"});
    for (int i = 0; i < 3; i++) {
        std::string dialog = shown("^Tharnax (Question|Message)$");
        if (dialog.empty())
            break;
        keys_to(dialog, {"Return"});
    }
    EXPECT_EQ(shown("^Tharnax (Question|Message)$"), "");
    EXPECT_FALSE(file_exists(s.uninstall_log)) << "Return answered yes";
    quit(s);
}

// Escape gives each dialog its default answer: the options dialog forgets
// the change, the question answers no, the message is dismissed.
TEST(Escape, ClosesEachDialogWithItsDefault)
{
    Session s = start_launcher();
    ASSERT_NE(s.window, "");
    run_button(s, SETUP);
    std::string options = shown("^Tharnax Options$");
    ASSERT_NE(options, "");
    keys_to(options, {"Right", "Escape"}); // "Run a dedicated server", then away
    EXPECT_TRUE(windows_gone("^Tharnax Options$"));
    EXPECT_EQ(read_file(s.sandbox.settings), "");

    keys_to(s.window, {"Tab", "Tab", "Tab", "Tab", "Return"}); // Setup to Uninstall
    std::string question = shown("^Tharnax Question$");
    ASSERT_NE(question, "");
    keys_to(question, {"Tab", "Escape"}); // even with Yes focused
    EXPECT_TRUE(windows_gone("^Tharnax Question$"));
    EXPECT_FALSE(file_exists(s.uninstall_log));

    // A game that ends at once brings the message.
    write_recording_stub(s.sandbox.bin + "/tharnax", s.sandbox.log, 1);
    keys_to(s.window, {"Tab", "Tab", "Tab", "Tab", "Tab", "Return"}); // Uninstall to Play
    std::string message = wait_for_window("^Tharnax Message$");
    ASSERT_NE(message, "");
    keys_to(message, {"Escape"});
    EXPECT_TRUE(windows_gone("^Tharnax Message$"));
    EXPECT_FALSE(visible_windows("^Tharnax$").empty()) << "Escape reached the main window";
    EXPECT_EQ(read_file(s.sandbox.log), "<--rend_glide> \n") << "the options were forgotten";
    ChildResult r = quit(s);
    EXPECT_EQ(r.exit_code, 0);
}

// Under a question the main window takes no keys and no clicks: Escape
// does not quit, Down and Return run no other button, a click on Play
// starts nothing.
TEST(Modal, TheMainWindowWaitsForTheDialog)
{
    Session s = start_launcher();
    ASSERT_NE(s.window, "");
    run_button(s, UNINSTALL);
    std::string question = shown("^Tharnax Question$");
    ASSERT_NE(question, "");
    keys_to(s.window, {"Escape", "Up", "Up", "Left", "Return"});
    click_at(s.window, 133, 126); // Play
    // Whatever they did is done once the launcher has handled them.
    EXPECT_TRUE(events_handled(s.window)) << "the launcher ended under the question";
    EXPECT_FALSE(visible_windows("^Tharnax$").empty()) << "the main window went away";
    EXPECT_EQ(visible_windows("^Tharnax Question$"), std::vector<std::string>{question});
    EXPECT_TRUE(visible_windows("^Tharnax Options$").empty());
    EXPECT_FALSE(file_exists(s.sandbox.log)) << "the game started under the question";
    keys_to(question, {"Return"});
    EXPECT_TRUE(windows_gone("^Tharnax Question$"));
    EXPECT_FALSE(file_exists(s.uninstall_log));
    quit(s);
}

// Return in a text field or a number field presses OK, which keeps what
// was typed.
TEST(OptionsDialog, ReturnInAFieldPressesOk)
{
    struct Case {
        const char *field, *typed, *stored;
    } cases[] = {
        {"opt_cdrom_path", "/media/disc", "cdpath=/media/disc \n"},
        {"opt_deadzone_value", "2.5", "deadzoneval=2.5 \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        Session s = start_launcher("1", "[tharnax]\ncdrom=y\ndeadzone=y\n");
        ASSERT_NE(s.window, "");
        // Where the field lies in the dialog, as the launcher lays it out.
        ChildResult where = run_in_child(
            [&c] {
                start_launcher_in_child();
                GtkWidget *dialog = _widget("options_dlg");
                gtk_widget_show(dialog);
                settle();
                GtkWidget *field = _widget(c.field);
                int x, y;
                gtk_widget_translate_coordinates(field, dialog, field->allocation.width / 2,
                                                 field->allocation.height / 2, &x, &y);
                printf("%d %d\n", x, y);
            },
            launcher_env(s.sandbox));
        int x = 0, y = 0;
        sscanf(where.out.c_str(), "%d %d", &x, &y);
        run_button(s, SETUP);
        std::string options = shown("^Tharnax Options$");
        ASSERT_NE(options, "");
        click_at(options, x, y);
        keys_to(options, {"ctrl+a"});
        xdotool({"type", c.typed});
        keys_to(options, {"Return"});
        EXPECT_TRUE(windows_gone("^Tharnax Options$"));
        std::string saved = read_file(s.sandbox.settings);
        EXPECT_NE(saved.find(c.stored), std::string::npos) << saved;
        quit(s);
    }
}

// The focus line in a question, at each scale: solid, and as thick as the
// main window's mark is at that scale (two of its four pixels).
TEST(Focus, IsASolidLineInTheDialogsAtEveryScale)
{
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        Session s = start_launcher(std::to_string(scale).c_str());
        ASSERT_NE(s.window, "");
        run_button(s, UNINSTALL);
        std::string question = shown("^Tharnax Question$");
        ASSERT_NE(question, "");
        // The focus shows while the question's window has the keyboard.
        xdotool({"windowfocus", "--sync", question});
        ASSERT_TRUE(repainted(question));
        Pixels focused = pixels_of(question);
        xdotool({"windowfocus", "--sync", s.window});
        ASSERT_TRUE(repainted(question));
        Pixels away = pixels_of(question);
        ASSERT_GT(focused.width, 0);
        ASSERT_EQ(focused.width, away.width);
        EXPECT_GE(line_thickness(focused, away), 1.8 * scale);
        keys_to(question, {"Escape"});
        quit(s);
    }
}

// The options dialog's check boxes, radio buttons, spin buttons' arrows and
// margins grow with the scale as its text does.
TEST(Scale, DialogControlsAndMarginsGrowWithTheText)
{
    LauncherSandbox s = make_launcher_sandbox();
    auto sizes_at = [&s](const char *scale) {
        EnvChanges env = with_scale(launcher_env(s), scale);
        ChildResult r = run_in_child(
            [] {
                start_launcher_in_child();
                gtk_widget_show(_widget("options_dlg"));
                settle();
                GtkWidget *check = _widget("opt_nosound"), *radio = _widget("opt_glide");
                GtkWidget *label = gtk_bin_get_child(GTK_BIN(check));
                GtkWidget *spin = _widget("opt_framecap");
                int panel_width, panel_height;
                gdk_drawable_get_size(GTK_SPIN_BUTTON(spin)->panel, &panel_width, &panel_height);
                int arrow_width = panel_width - 2 * spin->style->xthickness;
                // The indicator lies left of the label.
                printf("%d %d %d %d %d\n", label->allocation.height,
                       label->allocation.x - check->allocation.x,
                       gtk_bin_get_child(GTK_BIN(radio))->allocation.x - radio->allocation.x,
                       arrow_width,
                       (int)gtk_container_get_border_width(GTK_CONTAINER(_widget("options_dlg"))));
            },
            env);
        std::vector<int> sizes(5, 0);
        sscanf(r.out.c_str(), "%d %d %d %d %d", &sizes[0], &sizes[1], &sizes[2], &sizes[3],
               &sizes[4]);
        return sizes;
    };
    const char *what[] = {"text", "check box", "radio button", "spin arrows", "border"};
    std::vector<int> at_one = sizes_at("1");
    for (double scale : {1.5, 2.0, 3.0}) {
        std::vector<int> sizes = sizes_at(scale == 1.5 ? "1.5" : scale == 2 ? "2" : "3");
        for (int i = 0; i < 5; i++) {
            EXPECT_GE(sizes[i], at_one[i] * scale * 0.85) << what[i] << " at " << scale;
            EXPECT_LE(sizes[i], at_one[i] * scale * 1.15 + 1) << what[i] << " at " << scale;
        }
    }
    remove_tree(s.root);
}

// The game's message is as wide as its longest line at each scale, so the
// line stays whole while the screen has room for it.
TEST(GameEnded, TheMessageIsAsWideAsItsText)
{
    std::map<int, int> widths;
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        Session s = start_launcher(std::to_string(scale).c_str());
        ASSERT_NE(s.window, "");
        write_recording_stub(s.sandbox.bin + "/tharnax", s.sandbox.log, 1,
                             "echo 'Renderer: --rend_glide could not start a window of "
                             "640x480 on this display; try --rend_opengl instead' >&2");
        keys_to(s.window, {"Return"}); // Play
        std::string message = wait_for_window("^Tharnax Message$");
        ASSERT_NE(message, "");
        widths[scale] = geometry_of(message).width;
        keys_to(message, {"Return"});
        quit(s);
    }
    EXPECT_GE(widths[2], widths[1] * 18 / 10) << widths[1] << " " << widths[2];
    EXPECT_GE(widths[3], widths[1] * 27 / 10) << widths[1] << " " << widths[3];
    EXPECT_LE(widths[3], 2400);
}

// The focus resting on a button from the keyboard shows its tooltip at the
// button, after the toolkit's delay; moving on takes it along.
TEST(Tooltip, FollowsTheFocusToItsButton)
{
    Session s = start_launcher();
    ASSERT_NE(s.window, "");
    keys_to(s.window, {"Tab", "Tab"}); // the mark on Setup
    EXPECT_TRUE(visible_windows("^Tharnax Tooltip$").empty()) << "before the delay";
    std::string tip = wait_for_window("^Tharnax Tooltip$", 3);
    ASSERT_NE(tip, "");
    Geometry window = geometry_of(s.window), at = geometry_of(tip);
    // Setup's bottom edge is at 201, its middle at 133.
    EXPECT_GE(at.y, window.y + 201);
    EXPECT_LE(at.y, window.y + 215);
    EXPECT_NEAR(at.x + at.width / 2, window.x + 133, 2);

    keys_to(s.window, {"Tab"}); // Updates, whose bottom is at 251
    EXPECT_TRUE(visible_windows("^Tharnax Tooltip$").empty());
    tip = wait_for_window("^Tharnax Tooltip$", 3);
    ASSERT_NE(tip, "");
    EXPECT_GE(geometry_of(tip).y, window.y + 251);
    quit(s);
}
