// The buttons from the keyboard alone, in-process on a private X server,
// driven with real key events (xdotool): the focus's moves, Return and
// Space, the pointer taking the looks back, the focus mark at each scale,
// and the buttons' tooltips.
#include "core/button_moves.h"
#include "window/backdrop.h"
#include "window/focus.h"
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "look/scale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <string>

namespace
{

// The window takes the keys from here on.
void focus_window()
{
    std::string id = std::to_string(GDK_WINDOW_XID(_widget("MainWindow")->window));
    xdotool({"windowfocus", "--sync", id});
    settle();
}

void keys(const std::vector<std::string> &names)
{
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), names.begin(), names.end());
    xdotool(args);
    settle();
}

WindowRect window_rect_of(int index)
{
    const Hotspot &h = hotspot_table[index];
    return table_to_window(h.x, h.y, h.width, h.height);
}

GdkPixbuf *grab_at(WindowRect r)
{
    return grab(backdrop()->window, r.x, r.y, r.width, r.height);
}

int key_presses_seen; // Return key presses that reached the launcher

gint count_return_presses(GtkWidget *, GdkEventKey *event, gpointer)
{
    if (event->type == GDK_KEY_PRESS && event->keyval == GDK_Return)
        key_presses_seen++;
    return FALSE;
}

} // namespace

// From the start: the first move shows the focus on Play without moving it
// (no screen reader has said where it is); then the keys move it. Right from Play is Readme, Shift+Tab from Play
// wraps to the power button. Return held shows the pressed look and starts
// the game when it comes up.
TEST(Focus, TabThenReturnStartsTheGame)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            map_keys({"KP_Tab"});
            focus_window();
            printf("before  %d %s\n", focused_button(), hotspot_states().c_str());
            const char *steps[] = {"Tab",     "Right",    "Down",      "Left",   "shift+Tab",
                                   "Up",      "Tab",      "shift+Tab", "Down",   "Down",
                                   "Right",   "Down",     "Right",     "Tab",    "KP_Up",
                                   "KP_Left", "KP_Right", "KP_Down",   "KP_Tab", "shift+KP_Tab"};
            for (const char *key : steps) {
                keys({key});
                printf("%-9s %d %s\n", key, focused_button(), hotspot_states().c_str());
            }
            xdotool({"keydown", "Return"});
            settle();
            printf("held      %d %s\n", focused_button(), hotspot_states().c_str());
            xdotool({"keyup", "Return"});
            settle();
            printf("not started\n");
        },
        launcher_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "before  -1 0000000000\n"
                     "Tab       0 1000000000\n"
                     "Right     3 0001000000\n"
                     "Down      4 0000100000\n"
                     "Left      1 0100000000\n"
                     "shift+Tab 0 1000000000\n"
                     "Up        0 1000000000\n"
                     "Tab       1 0100000000\n"
                     "shift+Tab 0 1000000000\n"
                     "Down      1 0100000000\n"
                     "Down      2 0010000000\n"
                     "Right     5 0000010000\n"
                     "Down      8 0000000010\n"
                     "Right     8 0000000010\n"
                     "Tab       9 0000000001\n"
                     "KP_Up     8 0000000010\n"
                     "KP_Left   7 0000000100\n"
                     "KP_Right  8 0000000010\n"
                     "KP_Down   9 0000000001\n"
                     "KP_Tab    0 1000000000\n"
                     "shift+KP_Tab 9 0000000001\n"
                     "held      9 0000000002\n")
        << r.err;
    remove_tree(s.root);

    // Tab, Return: the game starts and the launcher ends.
    s = make_launcher_sandbox();
    r = run_in_child(
        [] {
            show_launcher();
            focus_window();
            keys({"Tab", "Return"});
            printf("not started\n");
        },
        launcher_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "") << r.err;
    EXPECT_EQ(wait_for_file(s.log), "<--rend_glide> \n");
    remove_tree(s.root);
}

// Return, the keypad's Enter and Space press the focused button at their
// first press, as the mark shows: held, Play looks pressed; let go, the
// game starts.
TEST(Focus, TheFirstPressPlays)
{
    for (const char *key : {"Return", "KP_Enter", "space"}) {
        SCOPED_TRACE(key);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [key] {
                show_launcher();
                focus_window();
                xdotool({"keydown", key});
                settle();
                printf("held %d %s\n", focused_button(), hotspot_states().c_str());
                xdotool({"keyup", key});
                settle();
                printf("not started\n");
            },
            launcher_env(s));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "held 0 2000000000\n") << r.err;
        EXPECT_EQ(wait_for_file(s.log), "<--rend_glide> \n");
        remove_tree(s.root);
    }
}

// Where each arrow leads from each button, over the window's layout.
TEST(Focus, ArrowsLeadToTheNearestButtonThatWay)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            for (int from = 0; from < BUTTON_COUNT; from++) {
                printf("%d:", from);
                for (FocusMove move : {FOCUS_LEFT, FOCUS_RIGHT, FOCUS_UP, FOCUS_DOWN}) {
                    int to = button_for_move(from, move);
                    printf(" %c", to < 0 ? '-' : (char)('0' + to));
                }
                printf("\n");
            }
        },
        launcher_env(s));
    // Left, right, up, down. Play 0, Setup 1, Updates 2 on the left; Readme
    // 3, FAQ 4, Uninstall 5 on the right; Ombrix 6, Vorn 7, Yvrel 8 below
    // them; the power button 9 at the bottom right.
    EXPECT_EQ(r.out, "0: - 3 - 1\n"
                     "1: - 4 0 2\n"
                     "2: - 5 1 6\n"
                     "3: 0 - - 4\n"
                     "4: 1 - 3 5\n"
                     "5: 2 - 4 8\n"
                     "6: - 7 2 9\n"
                     "7: 6 8 5 9\n"
                     "8: 7 - 5 9\n"
                     "9: 7 - 8 -\n")
        << r.err;
    remove_tree(s.root);
}

// Return, Space and the keypad's on Setup open the options dialog; a key
// held opens it once, however long it repeats.
TEST(Focus, EachPressKeyOnSetupOpensTheDialogAndAHeldKeyActsOnce)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_recording_stub(s.bin + "/netscape", s.log);
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            map_keys({"KP_Space"});
            focus_window();
            keys({"Tab", "Down"});
            for (const char *key : {"Return", "space", "KP_Enter", "KP_Space"}) {
                keys({key});
                bool shown = GTK_WIDGET_VISIBLE(_widget("options_dlg"));
                printf("%s: options shown %d\n", key, shown ? 1 : 0);
                if (shown)
                    keys({"Escape"}); // the dialog has the focus, then the window again
            }
            keys({"Up", "Right"}); // Readme
            gtk_key_snooper_install(count_return_presses, NULL);
            xdotool({"keydown", "Return"});
            pump_until([] { return key_presses_seen > 3; }, 5000);
            xdotool({"keyup", "Return"});
            settle();
            printf("repeated %d %s\n", key_presses_seen > 3, hotspot_states().c_str());
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "Return: options shown 1\nspace: options shown 1\n"
                     "KP_Enter: options shown 1\nKP_Space: options shown 1\n"
                     "repeated 1 0001000000\n")
        << r.err;
    EXPECT_EQ(split_lines(wait_for_file(s.log)).size(), 1u) << read_file(s.log);
    remove_tree(s.root);
}

// The pointer takes the looks back when it moves; the next key shows the
// focus again where it was.
TEST(Focus, ThePointerTakesOverAndTheNextKeyBringsTheFocusBack)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            WindowRect play = window_rect_of(0);
            pointer_to(play.x + 10, play.y + 10);
            GdkPixbuf *hovered = grab(backdrop()->window);
            focus_window();
            keys({"Tab", "Right"});
            printf("keys    %d %s\n", focused_button(), hotspot_states().c_str());
            pointer_to(play.x + 11, play.y + 10);
            GdkPixbuf *after = grab(backdrop()->window);
            printf("pointer %d %s window as before %d\n", focused_button(),
                   hotspot_states().c_str(), same_pictures(hovered, after));
            keys({"Down"});
            printf("key     %d %s\n", focused_button(), hotspot_states().c_str());
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "keys    3 0001000000\n"
                     "pointer -1 1000000000 window as before 1\n"
                     "key     3 0001000000\n")
        << r.err;
    remove_tree(s.root);
}

// The mark is drawn in whole window pixels of two plain colours, as wide
// as the scale makes it: a dark line, a light band, a dark line, inside
// the button's edge. Nothing else changes. Screenshots of the focused
// Readme land in the build tree's screenshots/.
TEST(Focus, TheFocusMarkIsSharpAtEveryScale)
{
    struct Case {
        const char *scale;
        int inset, dark, light;
    } cases[] = {{"1", 4, 1, 2}, {"1.5", 6, 2, 3}, {"2", 8, 2, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale);
        LauncherSandbox s = make_launcher_sandbox();
        ChildResult r = run_in_child(
            [&c] {
                show_launcher();
                focus_window();
                keys({"Tab", "Right"});
                WindowRect at = window_rect_of(3);
                GdkPixbuf *marked = grab_at(at);
                save_screenshot(grab(backdrop()->window), std::string("focus-readme-") + c.scale);
                // The same look without the mark: the pointer's.
                pointer_to(at.x + at.width / 2, at.y + at.height / 2);
                GdkPixbuf *plain = grab_at(at);
                const guchar dark[3] = {0x10, 0x0c, 0x08}, light[3] = {0xff, 0xf4, 0xc8};
                int stray = 0;
                for (int y = 0; y < at.height; y++)
                    for (int x = 0; x < at.width; x++) {
                        const guchar *p = pixel_at(marked, x, y);
                        if (!same_pixel(p, pixel_at(plain, x, y)) && !same_pixel(p, dark) &&
                            !same_pixel(p, light))
                            stray++;
                    }
                // Across the left edge, half-way down: unchanged, dark, light, dark, unchanged.
                std::string profile;
                for (int x = 0; x < c.inset + 2 * c.dark + c.light + 2; x++) {
                    const guchar *p = pixel_at(marked, x, at.height / 2);
                    profile += same_pixel(p, dark)                                ? 'd'
                               : same_pixel(p, light)                             ? 'L'
                               : same_pixel(p, pixel_at(plain, x, at.height / 2)) ? '.'
                                                                                  : '?';
                }
                printf("stray %d profile %s\n", stray, profile.c_str());
            },
            with_scale(launcher_env(s), c.scale));
        std::string profile = std::string(c.inset, '.') + std::string(c.dark, 'd') +
                              std::string(c.light, 'L') + std::string(c.dark, 'd') + "..";
        EXPECT_EQ(r.out, "stray 0 profile " + profile + "\n") << r.err;
        remove_tree(s.root);
    }
}

// GTK+'s tooltip window, when one shows: its text.
std::string shown_tooltip()
{
    std::string text;
    GList *windows = gtk_window_list_toplevels();
    for (GList *l = windows; l; l = l->next) {
        GtkWidget *w = GTK_WIDGET(l->data);
        if (!GTK_WIDGET_VISIBLE(w) || !g_str_equal(gtk_widget_get_name(w), "gtk-tooltip"))
            continue;
        GList *stack = g_list_prepend(NULL, w);
        while (stack && text.empty()) {
            GtkWidget *next = GTK_WIDGET(stack->data);
            stack = g_list_delete_link(stack, stack);
            if (GTK_IS_LABEL(next) && GTK_WIDGET_VISIBLE(next))
                text = gtk_label_get_text(GTK_LABEL(next));
            else if (GTK_IS_CONTAINER(next))
                stack = g_list_concat(gtk_container_get_children(GTK_CONTAINER(next)), stack);
        }
        g_list_free(stack);
    }
    g_list_free(windows);
    return text;
}

std::string wait_for_tooltip(bool want)
{
    pump_until(
        want ? +[] { return !shown_tooltip().empty(); } : +[] { return shown_tooltip().empty(); },
        10000);
    return shown_tooltip();
}

TEST(Focus, EachButtonHasItsTooltip)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher(true, true);
            for (int index : {3, 9}) {
                // Two motions, as a hand gives: the first leaves the last
                // tooltip's area, the next one asks for this one's.
                WindowRect at = window_rect_of(index);
                pointer_to(at.x + at.width / 2, at.y + at.height / 2);
                pointer_to(at.x + at.width / 2 + 1, at.y + at.height / 2);
                printf("%d: %s\n", index, wait_for_tooltip(true).c_str());
            }
            pointer_to(5, 5); // on no button
            printf("none: [%s]\n", wait_for_tooltip(false).c_str());
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "3: Open the game's README in the browser\n"
                     "9: Quit the launcher\n"
                     "none: []\n")
        << r.err;
    remove_tree(s.root);
}
