// The launcher's window on a screen too small for the scale asked for: the
// real program on a private 1920x1200 X server.
#include "launcher_test_util.h"
#include "look/scale.h"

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
