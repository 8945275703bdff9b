// The backdrop window, in-process on a private X server, driven with real
// pointer and key events (xdotool): the buttons' looks and clicks, the light
// and the animation, repainting, Escape, the window at scales 1, 1.5 and 2;
// and screenshots of every look.
#include "window/backdrop.h"
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "look/scale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <gdk/gdkx.h>
#include <string>
#include <sys/stat.h>

namespace
{

void button(const char *action, int which)
{
    xdotool({action, std::to_string(which)});
    settle();
}

int options_shown()
{
    return GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0;
}

GdkPixbuf *grab(int x, int y, int width, int height)
{
    return gdk_pixbuf_get_from_drawable(NULL, backdrop()->window, gdk_colormap_get_system(), x, y,
                                        0, 0, width, height);
}

GdkPixbuf *grab_window()
{
    return grab(0, 0, backdrop()->allocation.width, backdrop()->allocation.height);
}

GdkPixbuf *picture(const std::string &name)
{
    return gdk_pixbuf_new_from_file((SOURCE_DIR "/data/pixmaps/" + name).c_str(), NULL);
}

bool same_pixels(GdkPixbuf *a, GdkPixbuf *b)
{
    int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
    if (w != gdk_pixbuf_get_width(b) || h != gdk_pixbuf_get_height(b))
        return false;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const guchar *p = gdk_pixbuf_get_pixels(a) + y * gdk_pixbuf_get_rowstride(a) +
                              x * gdk_pixbuf_get_n_channels(a);
            const guchar *q = gdk_pixbuf_get_pixels(b) + y * gdk_pixbuf_get_rowstride(b) +
                              x * gdk_pixbuf_get_n_channels(b);
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
                return false;
        }
    return true;
}

// The box around every pixel in which two grabs of the window differ, as
// "x0,y0-x1,y1", or "none".
std::string difference_box(GdkPixbuf *a, GdkPixbuf *b)
{
    int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const guchar *p = gdk_pixbuf_get_pixels(a) + y * gdk_pixbuf_get_rowstride(a) + x * 3;
            const guchar *q = gdk_pixbuf_get_pixels(b) + y * gdk_pixbuf_get_rowstride(b) + x * 3;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    if (x1 < 0)
        return "none";
    return std::to_string(x0) + "," + std::to_string(y0) + "-" + std::to_string(x1) + "," +
           std::to_string(y1);
}

bool inside_box(const std::string &box, const WindowRect &r)
{
    int x0, y0, x1, y1;
    if (sscanf(box.c_str(), "%d,%d-%d,%d", &x0, &y0, &x1, &y1) != 4)
        return false;
    return x0 >= r.x && y0 >= r.y && x1 < r.x + r.width && y1 < r.y + r.height;
}

WindowRect backdrop_widget_size()
{
    return {0, 0, backdrop()->allocation.width, backdrop()->allocation.height};
}

void save(GdkPixbuf *shot, const std::string &name)
{
    std::string dir = BINARY_DIR "/screenshots";
    mkdir(dir.c_str(), 0755);
    gdk_pixbuf_save(shot, (dir + "/" + name + ".png").c_str(), "png", NULL, NULL);
}

const char *const kBases[BUTTON_COUNT] = {"play",      "setup",  "updates", "readme", "faq",
                                          "uninstall", "ombrix", "vorn",    "yvrel",  "power"};

} // namespace

TEST(Backdrop, RealizingSetsUpTheWindow)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            GdkWindow *window = backdrop()->window;
            // Every motion arrives as an event: no motion hints, tooltips or not.
            printf("events=%d hints=%d\n", (gdk_window_get_events(window) & 16374) == 16374,
                   (gdk_window_get_events(window) & GDK_POINTER_MOTION_HINT_MASK) != 0);
            // The window manager may move, minimise and close the window.
            GdkAtom type;
            gint format, length;
            guchar *data = nullptr;
            gdk_property_get(_widget("MainWindow")->window,
                             gdk_atom_intern("_MOTIF_WM_HINTS", FALSE), GDK_NONE, 0, 5, FALSE,
                             &type, &format, &length, &data);
            long *hints = (long *)data;
            printf("functions=%ld\n", data ? hints[1] : -1L);
            g_free(data);
            printf("size=%dx%d\n", backdrop()->allocation.width, backdrop()->allocation.height);
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "events=1 hints=0\nfunctions=44\nsize=560x440\n")
        << r.err;
    remove_tree(s.root);
}

TEST(Backdrop, PointerAndButtonsDriveLooksAndActions)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            auto report = [](const char *what) {
                printf("%-22s %s options=%d\n", what, hotspot_states().c_str(), options_shown());
                gtk_widget_hide(_widget("options_dlg"));
            };
            pointer_to(100, 120);
            report("over play");
            button("mousedown", 1);
            report("pressed on play");
            pointer_to(100, 20);
            report("dragged out");
            button("mouseup", 1);
            report("released outside");

            pointer_to(20, 170);
            button("mousedown", 1);
            report("pressed beside setup");
            pointer_to(100, 170);
            report("dragged onto setup");
            button("mouseup", 1);
            report("released on setup");

            pointer_to(218, 150);
            report("play's far corner");
            pointer_to(219, 150);
            report("one pixel right");
            pointer_to(218, 151);
            report("one pixel down");
            pointer_to(48, 102);
            report("play's near corner");
            pointer_to(47, 102);
            report("one pixel left");

            pointer_to(100, 170);
            button("mousedown", 2);
            report("button 2 on setup");
            pointer_to(100, 120);
            report("button 2 held to play");
            button("mouseup", 2);
            report("button 2 released");
            pointer_to(100, 170);
            button("mousedown", 3);
            button("mouseup", 3);
            report("button 3 on setup");
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "over play              1000000000 options=0\n"
                     "pressed on play        2000000000 options=0\n"
                     "dragged out            0000000000 options=0\n"
                     "released outside       0000000000 options=0\n"
                     "pressed beside setup   0000000000 options=0\n"
                     "dragged onto setup     0200000000 options=0\n"
                     "released on setup      0100000000 options=1\n"
                     "play's far corner      1000000000 options=0\n"
                     "one pixel right        0000000000 options=0\n"
                     "one pixel down         0000000000 options=0\n"
                     "play's near corner     1000000000 options=0\n"
                     "one pixel left         0000000000 options=0\n"
                     "button 2 on setup      0100000000 options=0\n"
                     "button 2 held to play  1000000000 options=0\n"
                     "button 2 released      1000000000 options=0\n"
                     "button 3 on setup      0100000000 options=0\n")
        << r.err;
    remove_tree(s.root);
}

TEST(Backdrop, LightAndAnimationTicks)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            anim_frame = 0;
            light_counter = 0;
            GdkPixbuf *on = picture("lighton.xpm"), *off = picture("lightoff.xpm");
            GdkPixbuf *frames[ANIM_FRAME_COUNT];
            for (int i = 0; i < ANIM_FRAME_COUNT; i++)
                frames[i] = picture("anim" + std::to_string(i) + ".xpm");
            std::string lights, frame_order;
            for (int tick = 1; tick <= 50; tick++) {
                animate_backdrop(nullptr);
                settle();
                GdkPixbuf *light = grab(560 - 160, 0, 160, 45);
                lights += same_pixels(light, on) ? '+' : same_pixels(light, off) ? '-' : '?';
                g_object_unref(light);
                GdkPixbuf *anim = grab(246, 148, 64, 64);
                for (int i = 0; i < ANIM_FRAME_COUNT; i++)
                    if (same_pixels(anim, frames[i]))
                        frame_order += (char)('0' + i);
                g_object_unref(anim);
            }
            printf("%s\n%s\n", lights.c_str(), frame_order.c_str());
        },
        launcher_env(s));
    // Off at ticks 21 and 44 for two ticks, on from 23 and 46.
    EXPECT_EQ(r.out, std::string(20, '+') + "--" + std::string(21, '+') + "--" +
                         std::string(5, '+') + "\n" +
                         "01234567801234567801234567801234567801234567801234\n")
        << r.err;
    remove_tree(s.root);
}

// At 1.5 the pictures are scaled; each must still meet the backdrop
// without a seam, so that it changes nothing outside its own rectangle.
TEST(Backdrop, EveryPictureChangesOnlyItsPlaceAndCoveringRepaints)
{
    for (const char *scale : {"1", "1.5"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [scale] {
                show_launcher();
                pointer_to(5, 5); // on none of the buttons
                GdkPixbuf *normal = grab_window();
                std::string suffix = std::string(scale) == "1" ? "" : std::string("-") + scale;
                save(normal, "window" + suffix);
                for (int i = 0; i < BUTTON_COUNT; i++) {
                    const Hotspot &h = hotspot_table[i];
                    WindowRect at = table_to_window(h.x, h.y, h.width, h.height);
                    pointer_to(at.x + at.width / 2, at.y + at.height / 2);
                    GdkPixbuf *over = grab_window();
                    button("mousedown", 1);
                    GdkPixbuf *pressed = grab_window();
                    pointer_to(5, 5); // leave before letting go: no action
                    button("mouseup", 1);
                    save(over, std::string("hover-") + kBases[i] + suffix);
                    save(pressed, std::string("pressed-") + kBases[i] + suffix);
                    printf("%s %d %d %d\n", kBases[i], inside_box(difference_box(normal, over), at),
                           inside_box(difference_box(normal, pressed), at),
                           inside_box(difference_box(over, pressed), at));
                    g_object_unref(over);
                    g_object_unref(pressed);
                }
                // A later frame, then the light going off.
                anim_frame = 1;
                animate_backdrop(nullptr);
                settle();
                GdkPixbuf *frame = grab_window();
                printf("frame %d\n", inside_box(difference_box(normal, frame),
                                                table_to_window(246, 148, 64, 64)));
                anim_frame = 0;
                light_counter = 20;
                animate_backdrop(nullptr);
                settle();
                GdkPixbuf *light = grab_window();
                printf("light %d\n",
                       inside_box(difference_box(normal, light), table_to_window(400, 0, 160, 45)));
                // Covering the window and uncovering it repaints what was there,
                // the latest light and frame included.
                animate_backdrop(nullptr);
                animate_backdrop(nullptr);
                const Hotspot &play = hotspot_table[0];
                WindowRect at = table_to_window(play.x, play.y, play.width, play.height);
                pointer_to(at.x + 10, at.y + 10);
                settle();
                GdkPixbuf *before = grab_window();
                GtkWidget *cover = gtk_window_new(GTK_WINDOW_POPUP);
                gint ox, oy;
                gdk_window_get_origin(backdrop()->window, &ox, &oy);
                gtk_window_move(GTK_WINDOW(cover), ox, oy);
                gtk_window_resize(GTK_WINDOW(cover), backdrop()->allocation.width,
                                  backdrop()->allocation.height);
                gtk_widget_show(cover);
                settle();
                GdkPixbuf *covered = grab_window();
                gtk_widget_destroy(cover);
                settle();
                GdkPixbuf *after = grab_window();
                printf("covered differs=%d repainted=%d\n", !same_pixels(before, covered),
                       same_pixels(before, after));
            },
            with_scale(launcher_env(s), scale), 120);
        std::string expected;
        for (const char *base : kBases)
            expected += std::string(base) + " 1 1 1\n";
        EXPECT_EQ(r.out, expected + "frame 1\nlight 1\ncovered differs=1 repainted=1\n") << r.err;
        remove_tree(s.root);
    }
}

// At 1 and 2 the set's pictures are drawn as they are: the window shows them
// exactly as GDK decodes the files. At 1.5 it shows the 2x backdrop smoothly
// scaled, the buttons, the frame and the light over it leaving no seam.
TEST(Backdrop, AtEachScaleTheWindowShowsTheBackdropPixelForPixel)
{
    struct Case {
        const char *scale, *set;
        int width, height;
    } cases[] = {{"1", "", 560, 440}, {"2", "2x/", 1120, 880}, {"1.5", "2x/", 840, 660}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [&c] {
                show_launcher();
                pointer_to(5, 5);
                GdkPixbuf *shown = grab_window();
                save(shown, std::string("scale-") + c.scale);
                GdkPixbuf *backdrop = picture(std::string(c.set) + "backdrop.xpm");
                GdkPixbuf *expected =
                    gdk_pixbuf_scale_simple(backdrop, c.width, c.height, GDK_INTERP_BILINEAR);
                printf("size=%dx%d backdrop=%d\n", backdrop_widget_size().width,
                       backdrop_widget_size().height, same_pixels(shown, expected));
                if (std::string(c.scale) == "1.5")
                    return;
                // Every look, pixel for pixel, where its button is.
                std::string looks;
                for (int i = 0; i < BUTTON_COUNT; i++) {
                    const Hotspot &h = hotspot_table[i];
                    WindowRect at = table_to_window(h.x, h.y, h.width, h.height);
                    pointer_to(at.x + at.width / 2, at.y + at.height / 2);
                    GdkPixbuf *over = grab(at.x, at.y, at.width, at.height);
                    button("mousedown", 1);
                    GdkPixbuf *pressed = grab(at.x, at.y, at.width, at.height);
                    pointer_to(5, 5);
                    button("mouseup", 1);
                    looks += same_pixels(over, picture(c.set + std::string(kBases[i]) + "m.xpm"))
                                 ? '+'
                                 : '-';
                    looks += same_pixels(pressed, picture(c.set + std::string(kBases[i]) + "d.xpm"))
                                 ? '+'
                                 : '-';
                }
                printf("looks %s\n", looks.c_str());
            },
            with_scale(launcher_env(s), c.scale), 120);
        std::string expected =
            "size=" + std::to_string(c.width) + "x" + std::to_string(c.height) + " backdrop=1\n";
        if (std::string(c.scale) != "1.5")
            expected += "looks " + std::string(2 * BUTTON_COUNT, '+') + "\n";
        EXPECT_EQ(r.out, expected) << r.err;
        remove_tree(s.root);
    }
}

// Play's rectangle in the table runs from x 48 to 218 and y 102 to 150, both
// edges inside; the window pixels whose table pixel lies there are inside.
TEST(Backdrop, AtOtherScalesPlaysEdgesAreTheTables)
{
    struct Case {
        const char *scale;
        int near_x, near_y, far_x, far_y; // the first and the last window pixels inside
    } cases[] = {{"2", 96, 204, 437, 301}, {"1.5", 72, 153, 328, 226}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [&c] {
                show_launcher();
                auto look_at = [](const char *what, int x, int y) {
                    pointer_to(x, y);
                    printf("%-10s %d\n", what, hotspot_table[0].state);
                };
                look_at("near", c.near_x, c.near_y);
                look_at("left", c.near_x - 1, c.near_y);
                look_at("above", c.near_x, c.near_y - 1);
                look_at("far", c.far_x, c.far_y);
                look_at("right", c.far_x + 1, c.far_y);
                look_at("below", c.far_x, c.far_y + 1);
                // A click just outside does nothing; one on the far corner starts the game.
                button("click", 1);
                look_at("far", c.far_x, c.far_y);
                button("mousedown", 1);
                printf("pressed    %d\n", hotspot_table[0].state);
                button("mouseup", 1);
                printf("still running\n");
            },
            with_scale(launcher_env(s), c.scale));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "near       1\nleft       0\nabove      0\nfar        1\n"
                         "right      0\nbelow      0\nfar        1\npressed    2\n")
            << r.err;
        EXPECT_EQ(wait_for_file(s.log), "<--rend_glide> \n");
        remove_tree(s.root);
    }
}

// Return and Space belong to the buttons' focus (test_focus.cpp).
TEST(Backdrop, EscapeEndsTheLauncherOtherKeysDoNot)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher(false);
            std::string id = std::to_string(GDK_WINDOW_XID(_widget("MainWindow")->window));
            xdotool({"windowfocus", "--sync", id});
            xdotool({"key", "a", "F5", "BackSpace", "ctrl+Return"});
            settle();
            printf("still running\n");
            xdotool({"key", "Escape"});
            settle();
            printf("not ended\n");
        },
        launcher_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "still running\n") << r.err;
    remove_tree(s.root);
}

TEST(Backdrop, FirstMissingPictureOfTheSetInUseEndsWith2)
{
    struct Case {
        const char *scale, *set;
    } cases[] = {{"1", ""}, {"2", "2x/"}, {"1.5", "2x/"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale);
        LauncherSandbox s = make_launcher_sandbox();
        // The set in use without "ombrixd.xpm" and "vornd.xpm" (the Vorn
        // button's pictures are loaded before the Ombrix button's), the
        // other set whole.
        std::string data = s.root + "/data";
        mkdir(data.c_str(), 0755);
        symlink(SOURCE_DIR "/data/tharnaxlaunch.glade", (data + "/tharnaxlaunch.glade").c_str());
        for (const char *set : {"", "2x/"}) {
            std::string from = SOURCE_DIR "/data/pixmaps/" + std::string(set);
            std::string to = data + "/pixmaps/" + set;
            mkdir(to.c_str(), 0755);
            GDir *dir = g_dir_open(from.c_str(), 0, NULL);
            for (const gchar *name = g_dir_read_name(dir); name; name = g_dir_read_name(dir)) {
                std::string file = name;
                bool left_out =
                    set == std::string(c.set) && (file == "vornd.xpm" || file == "ombrixd.xpm");
                if (g_str_has_suffix(name, ".xpm") && !left_out)
                    symlink((from + file).c_str(), (to + file).c_str());
            }
            g_dir_close(dir);
        }
        RunningProgram p = start_program({LAUNCHER}, with_scale(launcher_env(s, data), c.scale));
        ChildResult r = finish_program(p, 20);
        EXPECT_EQ(r.exit_code, 2);
        std::string message =
            "Could not load pixmap [" + data + "/pixmaps/" + c.set + "vornd.xpm]!\n";
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), message.size())), message)
            << r.err;
        remove_tree(s.root);
    }
}
