// The launcher's scale: where it comes from, how window pixels map to the
// hotspot table and back, which picture set it draws, and the dialogs'
// text following it.
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "look/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Tests of the launcher's scale, kept in percent where 100 is one. scale_from_settings takes the
// player's THARNAX setting, then GDK's, then the Xft dpi, passing over any value that is not a
// scale from 1 to 4. Once a test sets the scale with set_launcher_scale, window_to_table,
// table_to_window, picture_set_dir and picture_set_factor all follow it, so each test that sets it
// puts SCALE_ONE back at its end for the tests after it. The last two tests run the launcher in a
// child process in a sandbox, on the test's X server.
TEST(Scale, SettingsInTheirOrderOfPrecedence)
{
    struct Case {
        const char *tharnax, *gdk, *xft_dpi;
        int scale;
    } cases[] = {
        {nullptr, nullptr, nullptr, 100},
        {"2", nullptr, nullptr, 200},
        {"1.5", "3", "192", 150},
        {"1", "2", "192", 100}, // the player's own 1 wins
        {"3", nullptr, nullptr, 300},
        {"4", nullptr, nullptr, 400},
        {"1.25", nullptr, nullptr, 125},
        {nullptr, "2", "96", 200},
        {nullptr, nullptr, "192", 200},
        {nullptr, nullptr, "288", 200},
        {nullptr, nullptr, "191.9", 150},
        {nullptr, nullptr, "144", 150},
        {nullptr, nullptr, "143", 100},
        {nullptr, nullptr, "96", 100},
        {nullptr, nullptr, "lots", 100},
        // Not a scale from 1 to 4: passed over for the next setting.
        {"0.5", "2", nullptr, 200},
        {"5", nullptr, "144", 150},
        {"1,5", nullptr, nullptr, 100},
        {"2x", nullptr, nullptr, 100},
        {"", "2", nullptr, 200},
        {"nan", nullptr, nullptr, 100},
        {nullptr, "0", "192", 200},
    };
    // An unset setting is printed as "-", so a failing case shows all three inputs.
    for (const Case &c : cases)
        EXPECT_EQ(scale_from_settings(c.tharnax, c.gdk, c.xft_dpi), c.scale)
            << (c.tharnax ? c.tharnax : "-") << " " << (c.gdk ? c.gdk : "-") << " "
            << (c.xft_dpi ? c.xft_dpi : "-");
}

TEST(Scale, ABadPlayerSettingIsReported)
{
    // Only stderr is checked: the child reports the bad value once and falls back to the later
    // settings.
    ChildResult r = run_in_child([] { scale_from_settings("huge", nullptr, nullptr); });
    EXPECT_EQ(r.err, "THARNAX_SCALE=huge is not a scale from 1 to 4; ignored.\n");
}

// Play's rectangle in the table runs from x 48 to 218 and y 102 to 150, both
// edges inside. Window pixels inside it are those whose table pixel is.
TEST(Scale, WindowPixelsMapToTheTablePixelUnderThem)
{
    // Worked from the cases, the window pixel divided by the scale and rounded down: at 150, 72
    // becomes 48, 74 becomes 49.33 and so 49, and -1 stays -1; at 300, 1679 becomes 559.67 and so
    // 559.
    struct Case {
        int scale;
        double window, table;
    } cases[] = {
        {100, 48, 48},   {100, 218, 218}, {100, -1, -1},   {200, 95, 47},    {200, 96, 48},
        {200, 97, 48},   {200, 437, 218}, {200, 438, 219}, {150, 71, 47},    {150, 72, 48},
        {150, 73, 48},   {150, 74, 49},   {150, 328, 218}, {150, 329, 219},  {150, 152, 101},
        {150, 153, 102}, {150, 226, 150}, {150, 227, 151}, {150, 511, 340},  {150, 512, 341},
        {133, 133, 100}, {133, 132, 99},  {125, 1, 0},     {300, 1679, 559},
    };
    for (const Case &c : cases) {
        set_launcher_scale(c.scale);
        EXPECT_EQ(window_to_table(c.window), c.table) << c.scale << " " << c.window;
    }
    set_launcher_scale(150);
    // A NaN coordinate comes back as NaN and is not turned into a number.
    EXPECT_TRUE(std::isnan(window_to_table(NAN)));
    // Puts the shared scale back to one before the next test runs.
    set_launcher_scale(SCALE_ONE);
}

TEST(Scale, TableRectanglesCoverEveryWindowPixelTheyTouch)
{
    // The rectangle grows outwards to whole window pixels. For readme at 150, the left edge 341 ×
    // 1.5 = 511.5 goes down to 511 and the right edge 766.5 goes up to 767, so the width is 256.
    // At 133, 440 × 1.33 = 585.2 becomes a height of 586.
    struct Case {
        int scale;
        double x, y;
        int width, height;
        WindowRect expected;
    } cases[] = {
        {100, 48, 102, 170, 48, {48, 102, 170, 48}},
        {200, 48, 102, 170, 48, {96, 204, 340, 96}},
        {150, 48, 102, 170, 48, {72, 153, 255, 72}},
        {150, 341, 102, 170, 48, {511, 153, 256, 72}}, // readme: from 511.5 to 766.5
        {150, 400, 0, 160, 45, {600, 0, 240, 68}},     // the light: 67.5 high
        {150, 0, 0, 560, 440, {0, 0, 840, 660}},
        {133, 0, 0, 560, 440, {0, 0, 745, 586}},
        {300, 251, 310, 57, 57, {753, 930, 171, 171}},
    };
    for (const Case &c : cases) {
        set_launcher_scale(c.scale);
        WindowRect r = table_to_window(c.x, c.y, c.width, c.height);
        // All four fields go into one string, so a mismatch shows the whole rectangle at once.
        EXPECT_EQ(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                      "x" + std::to_string(r.height),
                  std::to_string(c.expected.x) + "," + std::to_string(c.expected.y) + " " +
                      std::to_string(c.expected.width) + "x" + std::to_string(c.expected.height))
            << c.scale << " " << c.x << "," << c.y;
    }
    set_launcher_scale(SCALE_ONE);
}

TEST(Scale, TheNearestPictureSetIsDrawn)
{
    struct Case {
        int scale;
        const char *dir;
    } cases[] = {{100, "pixmaps/"},    {125, "pixmaps/"},    {141, "pixmaps/"},
                 {142, "pixmaps/2x/"}, {150, "pixmaps/2x/"}, {200, "pixmaps/2x/"},
                 {300, "pixmaps/2x/"}};
    // Scales up to 141 draw the 1x set and 142 on draw the 2x set; the factor must agree with the
    // directory chosen.
    for (const Case &c : cases) {
        set_launcher_scale(c.scale);
        EXPECT_STREQ(picture_set_dir(), c.dir) << c.scale;
        EXPECT_EQ(picture_set_factor(), strcmp(c.dir, "pixmaps/") == 0 ? 1 : 2) << c.scale;
    }
    set_launcher_scale(SCALE_ONE);
}

// On the test's own X server: the dpi in its resources, as a desktop sets it.
TEST(Scale, XftDpiComesFromTheServersResources)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            // Sets the root window's resources the way a desktop does, with a dpi of 192, which is
            // twice 96.
            Display *display = XOpenDisplay(nullptr);
            const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t192\n";
            XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                            PropModeReplace, (const unsigned char *)resources,
                            sizeof resources - 1);
            // Waits until the server holds the property, so the launcher started next reads it.
            XSync(display, False);
            start_launcher_in_child();
            printf("scale=%d set=%s\n", launcher_scale(), picture_set_dir());
            // Removes the resources again, so later children on the same server do not inherit the
            // dpi.
            XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
            XCloseDisplay(display);
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "scale=200 set=pixmaps/2x/\n") << r.err;
    remove_tree(s.root);
}

// The message box's text as GTK+ lays it out at each scale (the dialog's
// borders and spacing stay as they are).
TEST(Scale, DialogTextGrowsWithTheScale)
{
    LauncherSandbox s = make_launcher_sandbox();
    // Starts the launcher with the given player scale and prints the height of the laid-out
    // message text. If the child prints nothing, atoi gives 0.
    auto text_height = [&s](const char *scale) {
        EnvChanges env = with_scale(launcher_env(s), scale);
        ChildResult r = run_in_child(
            [] {
                start_launcher_in_child();
                GtkWidget *label = _widget("ok_msgbox_label");
                gtk_label_set_text(GTK_LABEL(label), "Error running Tharnax!");
                int width, height;
                pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &width,
                                            &height);
                printf("%d\n", height);
            },
            env);
        return atoi(r.out.c_str());
    };
    int at_one = text_height("1"), at_two = text_height("2");
    EXPECT_GT(at_one, 0);
    // Integer bounds: with a height of 17 at 1, the height at 2 must lie between 28 and 39.
    EXPECT_GE(at_two, at_one * 17 / 10) << at_one << " at 1, " << at_two << " at 2";
    EXPECT_LE(at_two, at_one * 23 / 10) << at_one << " at 1, " << at_two << " at 2";
    remove_tree(s.root);
}
