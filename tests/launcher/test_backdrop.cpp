// The backdrop window, in-process on a private X server, driven with real
// pointer and key events (xdotool): the buttons' looks and clicks, the light
// and the animation, repainting, Escape, the window at scales 1, 1.5 and 2,
// every look right after the first paint, a missing picture; and
// screenshots of every look (a button's in its rectangle).
#include "window/backdrop.h"
#include "app/startup.h"
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "look/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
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

GdkPixbuf *grab_window()
{
    return grab(backdrop()->window);
}

GdkPixbuf *picture(const std::string &name)
{
    return gdk_pixbuf_new_from_file((SOURCE_DIR "/data/pixmaps/" + name).c_str(), NULL);
}

// Whether two pictures of the window differ, and only inside a rectangle.
bool changed_only_inside(GdkPixbuf *a, GdkPixbuf *b, const WindowRect &r)
{
    Geometry changed = changed_between(a, b);
    return changed.width > 0 && lies_inside(changed, {r.x, r.y, r.width, r.height});
}

WindowRect backdrop_widget_size()
{
    return {0, 0, backdrop()->allocation.width, backdrop()->allocation.height};
}

const char *const kBases[BUTTON_COUNT] = {"play",      "setup",  "updates", "readme", "faq",
                                          "uninstall", "ombrix", "vorn",    "yvrel",  "power"};

// Only the X server's events reach their handlers, and the exposes they
// make: no idle call and no timer runs, so that what waits for the launcher
// to be idle still waits.
void dispatch_x_events()
{
    gdk_flush();
    while (GdkEvent *event = gdk_event_get()) {
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    gdk_window_process_all_updates();
}

bool first_paint_done;

gboolean note_paint(GtkWidget *, GdkEventExpose *, gpointer)
{
    first_paint_done = true;
    return FALSE;
}

// Where show_first_paint_only puts the window on the screen.
const int kWindowX = 40, kWindowY = 30;

// The launcher's window shown as main() shows it, at (kWindowX, kWindowY),
// and painted once; nothing after the first paint has run, the clock is
// stopped and tooltips are off.
void show_first_paint_only()
{
    start_launcher_in_child();
    g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", FALSE, NULL);
    g_signal_connect_after(backdrop(), "expose-event", G_CALLBACK(note_paint), NULL);
    gtk_window_move(GTK_WINDOW(_widget("MainWindow")), kWindowX, kWindowY);
    show_launcher_window();
    g_source_remove(anim_timer);
    for (int i = 0; i < 5000 && !first_paint_done; i++) {
        dispatch_x_events();
        g_usleep(1000);
    }
}

// Whether the window shows the picture file of the 1x set at a rectangle.
bool shows_file(const WindowRect &at, const std::string &file)
{
    return shows_picture(backdrop()->window, at.x, at.y, SOURCE_DIR "/data/pixmaps/" + file);
}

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
                GdkPixbuf *light = grab(backdrop()->window, 560 - 160, 0, 160, 45);
                lights += same_pictures(light, on) ? '+' : same_pictures(light, off) ? '-' : '?';
                g_object_unref(light);
                GdkPixbuf *anim = grab(backdrop()->window, 246, 148, 64, 64);
                for (int i = 0; i < ANIM_FRAME_COUNT; i++)
                    if (same_pictures(anim, frames[i]))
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
                save_screenshot(normal, "window" + suffix);
                for (int i = 0; i < BUTTON_COUNT; i++) {
                    const Hotspot &h = hotspot_table[i];
                    WindowRect at = table_to_window(h.x, h.y, h.width, h.height);
                    pointer_to(at.x + at.width / 2, at.y + at.height / 2);
                    GdkPixbuf *over = grab_window();
                    button("mousedown", 1);
                    GdkPixbuf *pressed = grab_window();
                    pointer_to(5, 5); // leave before letting go: no action
                    button("mouseup", 1);
                    // Each look where it is: the whole window would take most of the time.
                    for (auto [look, shot] : {std::pair("hover-", over), {"pressed-", pressed}}) {
                        GdkPixbuf *button_only =
                            gdk_pixbuf_new_subpixbuf(shot, at.x, at.y, at.width, at.height);
                        save_screenshot(button_only, look + std::string(kBases[i]) + suffix);
                        g_object_unref(button_only);
                    }
                    printf("%s %d %d %d\n", kBases[i], changed_only_inside(normal, over, at),
                           changed_only_inside(normal, pressed, at),
                           changed_only_inside(over, pressed, at));
                    g_object_unref(over);
                    g_object_unref(pressed);
                }
                // A later frame, then the light going off.
                anim_frame = 1;
                animate_backdrop(nullptr);
                settle();
                GdkPixbuf *frame = grab_window();
                printf("frame %d\n",
                       changed_only_inside(normal, frame, table_to_window(246, 148, 64, 64)));
                anim_frame = 0;
                light_counter = 20;
                animate_backdrop(nullptr);
                settle();
                GdkPixbuf *light = grab_window();
                printf("light %d\n",
                       changed_only_inside(normal, light, table_to_window(400, 0, 160, 45)));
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
                printf("covered differs=%d repainted=%d\n", !same_pictures(before, covered),
                       same_pictures(before, after));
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
                save_screenshot(shown, std::string("scale-") + c.scale);
                GdkPixbuf *painted = picture(std::string(c.set) + "backdrop.xpm");
                GdkPixbuf *expected =
                    gdk_pixbuf_scale_simple(painted, c.width, c.height, GDK_INTERP_BILINEAR);
                printf("size=%dx%d backdrop=%d\n", backdrop_widget_size().width,
                       backdrop_widget_size().height, same_pictures(shown, expected));
                if (std::string(c.scale) == "1.5")
                    return;
                // Every look, pixel for pixel, where its button is.
                std::string looks;
                for (int i = 0; i < BUTTON_COUNT; i++) {
                    const Hotspot &h = hotspot_table[i];
                    WindowRect at = table_to_window(h.x, h.y, h.width, h.height);
                    pointer_to(at.x + at.width / 2, at.y + at.height / 2);
                    GdkPixbuf *over = grab(backdrop()->window, at.x, at.y, at.width, at.height);
                    button("mousedown", 1);
                    GdkPixbuf *pressed = grab(backdrop()->window, at.x, at.y, at.width, at.height);
                    pointer_to(5, 5);
                    button("mouseup", 1);
                    looks += same_pictures(over, picture(c.set + std::string(kBases[i]) + "m.xpm"))
                                 ? '+'
                                 : '-';
                    looks +=
                        same_pictures(pressed, picture(c.set + std::string(kBases[i]) + "d.xpm"))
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

// Right after the first paint, before the launcher has been idle, each kind
// of look shows as soon as it is wanted: the pointer's, the pressed one,
// the focus's with its mark, the animation and the light. The first paint
// has decoded the backdrop alone (the English buttons' normal looks are the
// backdrop's own), and each look wanted is decoded then, and only it.
TEST(Backdrop, EveryLookShowsRightAfterTheFirstPaint)
{
    struct Case {
        const char *what;
        bool pointer_rests_on_setup; // from before the window shows
    } cases[] = {{"pointed at", false}, {"pressed", true}, {"focused", false}, {"ticks", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [&c] {
                const Button &setup = button_table[BUTTON_SETUP];
                if (c.pointer_rests_on_setup)
                    move_pointer(kWindowX + setup.rect.x + 20, kWindowY + setup.rect.y + 20);
                show_first_paint_only();
                printf("painted %d, waiting %d of %d\n", first_paint_done, pictures_to_load(),
                       2 + ANIM_FRAME_COUNT + 2 * BUTTON_COUNT);
                WindowRect play = hotspot_in_window(BUTTON_PLAY);
                WindowRect setup_at = hotspot_in_window(BUTTON_SETUP);
                std::string what = c.what;
                // The whole window as the look shows.
                auto shoot = [&what] {
                    std::string name = "first-paint-" + what;
                    std::replace(name.begin(), name.end(), ' ', '-');
                    save_screenshot(grab_window(), name);
                };
                if (what == "pointed at") {
                    gint ox, oy;
                    gdk_window_get_origin(backdrop()->window, &ox, &oy);
                    move_pointer(ox + play.x + 10, oy + play.y + 10);
                    dispatch_x_events();
                    printf("pointed at %d\n", shows_file(play, "playm.xpm"));
                    shoot();
                } else if (what == "pressed") {
                    printf("resting %d\n", hotspot_table[BUTTON_SETUP].state);
                    xdotool({"mousedown", "1"});
                    dispatch_x_events();
                    printf("pressed %d\n", shows_file(setup_at, "setupd.xpm"));
                    shoot();
                    xdotool({"mouseup", "1"});
                    dispatch_x_events();
                    printf("released %d options %d\n", shows_file(setup_at, "setupm.xpm"),
                           options_shown());
                } else if (what == "focused") {
                    std::string id = std::to_string(GDK_WINDOW_XID(_widget("MainWindow")->window));
                    xdotool({"windowfocus", "--sync", id});
                    xdotool({"key", "Tab"});
                    dispatch_x_events();
                    // Play's pointed-at look but for the mark's two colours.
                    GdkPixbuf *shown =
                        grab(backdrop()->window, play.x, play.y, play.width, play.height);
                    GdkPixbuf *look = picture("playm.xpm");
                    int other = 0, mark = 0;
                    for (int y = 0; y < play.height; y++)
                        for (int x = 0; x < play.width; x++) {
                            const guchar *p = pixel_at(shown, x, y);
                            bool dark = p[0] == 0x10 && p[1] == 0x0c && p[2] == 0x08;
                            bool light = p[0] == 0xff && p[1] == 0xf4 && p[2] == 0xc8;
                            if (dark || light)
                                mark++;
                            else if (!same_pixel(p, pixel_at(look, x, y)))
                                other++;
                        }
                    printf("focused %d mark %d\n", other == 0, mark > 0);
                    shoot();
                } else {
                    WindowRect frame = table_to_window(ANIM_X, ANIM_Y, ANIM_SIZE, ANIM_SIZE);
                    animate_backdrop(nullptr);
                    animate_backdrop(nullptr);
                    printf("frame 1 %d\n", shows_file(frame, "anim1.xpm"));
                    light_counter = 20;
                    animate_backdrop(nullptr);
                    printf("light off %d\n", shows_file(table_to_window(400, 0, 160, 45),
                                                         "lightoff.xpm"));
                    shoot();
                }
                printf("waiting %d\n", pictures_to_load());
            },
            launcher_env(s));
        std::string expected = "painted 1, waiting 31 of 31\n";
        std::string what = c.what;
        if (what == "pointed at")
            expected += "pointed at 1\nwaiting 30\n";
        else if (what == "pressed")
            expected += "resting 0\npressed 1\nreleased 1 options 1\nwaiting 29\n";
        else if (what == "focused")
            expected += "focused 1 mark 1\nwaiting 30\n";
        else
            expected += "frame 1 1\nlight off 1\nwaiting 27\n"; // frames 0, 1, 2, the light
        EXPECT_EQ(r.out, expected) << r.err;
        remove_tree(s.root);
    }
}

// Every picture file is checked before the window shows: the first of the
// loading order that is missing, or is not a file that can be read, ends
// the launcher there. A picture whose content is damaged is found when it is
// decoded, which for a pressed look is after the window has shown.
TEST(Backdrop, FirstMissingPictureOfTheSetInUseEndsWith2)
{
    enum Fault { kMissing, kDirectory, kDamaged };
    struct Case {
        const char *scale, *set;
        Fault fault;
    } cases[] = {{"1", "", kMissing},    {"2", "2x/", kMissing}, {"1.5", "2x/", kMissing},
                 {"1", "", kDirectory}, {"1", "", kDamaged}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale + " fault " + std::to_string(c.fault));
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
                if (!g_str_has_suffix(name, ".xpm"))
                    continue;
                if (!left_out)
                    symlink((from + file).c_str(), (to + file).c_str());
                else if (c.fault == kDirectory)
                    mkdir((to + file).c_str(), 0755);
                else if (c.fault == kDamaged)
                    write_file(to + file, "/* XPM */\nstatic char *vornd[] = {\n\"57 57 2 1\",\n");
            }
            g_dir_close(dir);
        }
        ChildResult r = run_in_child(
            [] {
                start_launcher_in_child();
                show_launcher_window();
                printf("shown\n");
                settle();
                printf("still running\n");
            },
            with_scale(launcher_env(s, data), c.scale));
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, c.fault == kDamaged ? "shown\n" : "");
        std::string message =
            "Could not load pixmap [" + data + "/pixmaps/" + c.set + "vornd.xpm]!\n";
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), message.size())), message)
            << r.err;
        remove_tree(s.root);
    }
}
