// The launcher's window on a screen too small for the scale asked for: the
// real program on a private 1920x1200 X server.
#include "app/actions.h"
#include "core/buttons.h"
#include "launcher_test_util.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "look/widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

struct Size {
    int width = 0, height = 0;
};

Size size_of(const std::string &window)
{
    Size size;
    for (const std::string &line : split_lines(xdotool({"getwindowgeometry", "--shell", window}))) {
        if (line.rfind("WIDTH=", 0) == 0)
            size.width = atoi(line.c_str() + 6);
        else if (line.rfind("HEIGHT=", 0) == 0)
            size.height = atoi(line.c_str() + 7);
    }
    return size;
}

// The desktop's work area, as a desktop with panels sets it; none for "".
void set_work_area(long height)
{
    Display *display = XOpenDisplay(nullptr);
    Atom workarea = XInternAtom(display, "_NET_WORKAREA", False);
    if (height > 0) {
        long area[4] = {0, 0, 1920, height};
        XChangeProperty(display, DefaultRootWindow(display), workarea, XA_CARDINAL, 32,
                        PropModeReplace, (const unsigned char *)area, 4);
    } else {
        XDeleteProperty(display, DefaultRootWindow(display), workarea);
    }
    XCloseDisplay(display);
}

// A property of 32-bit items on the root window, as a desktop sets it;
// none when empty.
void set_root_cardinals(const char *name, const std::vector<long> &values)
{
    Display *display = XOpenDisplay(nullptr);
    Atom property = XInternAtom(display, name, False);
    if (values.empty())
        XDeleteProperty(display, DefaultRootWindow(display), property);
    else
        XChangeProperty(display, DefaultRootWindow(display), property, XA_CARDINAL, 32,
                        PropModeReplace, (const unsigned char *)values.data(), (int)values.size());
    XCloseDisplay(display);
}

// The launcher at THARNAX_SCALE=3, until its window shows, then Escape: what
// it said on standard error and how it ended.
ChildResult run_at_scale_3()
{
    LauncherSandbox s = make_launcher_sandbox();
    RunningProgram launcher = start_program({LAUNCHER}, with_scale(launcher_env(s), "3"));
    std::string window = wait_for_window("^Tharnax$");
    if (!window.empty()) {
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "Escape"});
    }
    ChildResult r = finish_program(launcher, 10);
    remove_tree(s.root);
    return r;
}

} // namespace

TEST(ScreenFit, TheLargestScaleThatFits)
{
    struct Case {
        int wanted, width, height, fits;
    } cases[] = {
        {300, 1920, 1200, 261}, // (1200 - 48) / 440
        {200, 1920, 1200, 200}, {300, 3840, 2160, 300}, {300, 1400, 2000, 250},
        {200, 1920, 928, 200},  {200, 1920, 927, 199},  {100, 640, 480, 100},
        {150, 500, 400, 100},   // smaller than the window at 1: 1 all the same
    };
    for (const Case &c : cases)
        EXPECT_EQ(largest_scale_that_fits(c.wanted, c.width, c.height), c.fits)
            << c.wanted << " in " << c.width << "x" << c.height;
}

// THARNAX_SCALE=3 on 1920x1200 would make the window 1680x1320. It is
// lowered to fit the screen, or the desktop's work area when it says, and
// the player is told in one line.
TEST(ScreenFit, AScaleTooLargeIsLoweredToFit)
{
    struct Case {
        long work_area_height; // 0: the desktop does not say
        const char *line;
    } cases[] = {
        {0, "tharnaxlaunch: at a scale of 3 the window does not fit the screen's work area of "
            "1920x1200; using 2.61\n"},
        {1000, "tharnaxlaunch: at a scale of 3 the window does not fit the screen's work area of "
               "1920x1000; using 2.16\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.work_area_height);
        set_work_area(c.work_area_height);
        LauncherSandbox s = make_launcher_sandbox();
        EnvChanges env = with_scale(launcher_env(s), "3");
        RunningProgram launcher = start_program({LAUNCHER}, env);
        std::string window = wait_for_window("^Tharnax$");
        ASSERT_NE(window, "");
        Size size = size_of(window);
        long height = c.work_area_height ? c.work_area_height : 1200;
        EXPECT_LE(size.width, 1920);
        EXPECT_LE(size.height + WINDOW_FRAME_ALLOWANCE, height);
        EXPECT_GE(size.height + WINDOW_FRAME_ALLOWANCE, height - 5);
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "Escape"});
        ChildResult r = finish_program(launcher, 10);
        EXPECT_EQ(r.err, c.line);
        remove_tree(s.root);
    }
    set_work_area(0);
}

// The desktop's number picks its work area; a number past the areas the
// desktop lists, or one that cannot be, is the monitor's whole screen. An X
// error in reading them never ends the launcher.
TEST(ScreenFit, ADesktopPastItsWorkAreasMeansTheMonitor)
{
    const char *whole = "tharnaxlaunch: at a scale of 3 the window does not fit the screen's work "
                        "area of 1920x1200; using 2.61\n";
    struct Case {
        long desktop;
        int areas; // of 1920x1000, but the second one 1920x900
        const char *line;
    } cases[] = {
        {1, 2, "tharnaxlaunch: at a scale of 3 the window does not fit the screen's work area of "
               "1920x900; using 1.93\n"},
        {2, 1, whole}, {3, 2, whole}, {1023, 1, whole}, {1024, 2, whole}, {-1, 2, whole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop);
        std::vector<long> areas;
        for (int i = 0; i < c.areas; i++)
            areas.insert(areas.end(), {0, 0, 1920, i == 1 ? 900 : 1000});
        set_root_cardinals("_NET_WORKAREA", areas);
        set_root_cardinals("_NET_CURRENT_DESKTOP", {c.desktop});
        ChildResult r = run_at_scale_3();
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, c.line);
    }
    set_root_cardinals("_NET_CURRENT_DESKTOP", {});
    set_work_area(0);
}

// The options dialog in French at 3, wider than the screen at the window's
// 2.61: drawn smaller, with OK and Cancel on the screen, and said once.
TEST(ScreenFit, TheOptionsDialogFitsTheScreenInFrench)
{
    LauncherSandbox s = make_launcher_sandbox();
    EnvChanges env = with_scale(launcher_env(s, BINARY_DIR "/tharnaxlaunch"), "3");
    env.insert(env.end(), {"LANG=C.UTF-8", "LC_ALL", "LC_MESSAGES", "LANGUAGE=fr"});
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            run_action(BUTTON_SETUP);
            settle();
            GtkWidget *options = _widget("options_dlg");
            const Geometry screen = {0, 0, 1920, 1200};
            Geometry at = on_screen(options);
            printf("%s: %s, OK %d, Cancel %d, %s\n", gtk_window_get_title(GTK_WINDOW(options)),
                   lies_inside(at, screen) ? "on the screen" : "off the screen",
                   lies_inside(on_screen(_widget("opts_ok")), at),
                   lies_inside(on_screen(_widget("opts_cancel")), at),
                   dialog_scale(options) < launcher_scale() ? "smaller" : "not smaller");
            fprintf(stderr, "%dx%d+%d+%d\n", at.width, at.height, at.x, at.y);
        },
        env);
    EXPECT_EQ(r.out, "Options de Tharnax: on the screen, OK 1, Cancel 1, smaller\n") << r.err;
    EXPECT_NE(r.err.find("Options de Tharnax"), std::string::npos) << r.err;
    remove_tree(s.root);
}
