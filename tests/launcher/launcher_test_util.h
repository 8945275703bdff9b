// Helpers for the launcher's tests: a sandbox with a stub game, the launcher
// started in-process inside a forked child, and X windows driven with xdotool.
#pragma once

#include "test_util.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

// A home with its preference directories, a directory on PATH with stub outside programs that
// record their arguments in log, and the launcher's data directory.
struct LauncherSandbox {
    std::string root, home, bin, log, prefs, settings;
};

// Stub programs: "tharnax" is always there unless with_game is false.
LauncherSandbox make_launcher_sandbox(bool with_game = true);
// The environment for the launcher in a sandbox: HOME, PATH (the stubs first,
// then the system's), THARNAX_DATA (the source tree's data unless given).
EnvChanges launcher_env(const LauncherSandbox &s, const std::string &data_dir = "");
// The environment with THARNAX_SCALE set ("1", "1.5", "2", ...).
EnvChanges with_scale(EnvChanges env, const std::string &scale);

// In a forked child: GTK+ and the launcher's start-up as main() does it, up
// to and including the interface (the game is not located).
void start_launcher_in_child();

// The launcher's window, as main() brings it up after start-up: shown and
// painted. The clock is stopped when asked, so that nothing moves between
// two looks at the window; tooltips are off unless asked for, so that none
// covers what a test looks at.
void show_launcher(bool stop_clock = true, bool tooltips = false);
// The backdrop drawing area.
GtkWidget *backdrop();
// Lets every event that the X server has produced so far reach its handler.
void settle();
// Moves the pointer to a position in the backdrop, in window pixels.
void pointer_to(double x, double y);
// The buttons' looks in action order, one digit each ("1000000000").
std::string hotspot_states();

// A text field's text.
const char *entry_text(const char *name);

// In-process: a timer plays the player while the launcher waits in a
// dialog. It prints each message it finds shown ("message: <text>") and
// presses OK, and each question ("question: <text> -> yes") and answers it
// with the next of the replies: Yes, No, or the window manager's close
// (No once they run out).
enum Reply { YES, NO, CLOSE };
void answer_dialogs(const std::vector<Reply> &replies = {});

// ---- pictures of windows, in-process ----

// A rectangle of a window as the X server shows it, in window pixels, as
// RGB; a width or height of 0 reaches to the window's edge.
GdkPixbuf *grab(GdkWindow *window, int x = 0, int y = 0, int width = 0, int height = 0);
// A picture's pixel, and whether two pixels show the same colour (an alpha
// channel aside).
inline const guchar *pixel_at(GdkPixbuf *picture, int x, int y)
{
    return gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
           x * gdk_pixbuf_get_n_channels(picture);
}
inline bool same_pixel(const guchar *a, const guchar *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
// Two pictures of one size whose every pixel shows the same colour.
bool same_pictures(GdkPixbuf *a, GdkPixbuf *b);
// Whether a window shows exactly a picture file with its top left corner
// at (x, y), in window pixels.
bool shows_picture(GdkWindow *window, int x, int y, const std::string &path);
// Saves a picture as the build tree's screenshots/<name>.png.
void save_screenshot(GdkPixbuf *picture, const std::string &name);

// Root may write anywhere. For a test of what the player may not write, a
// test run by root gives the sandbox to "nobody" and its child becomes
// "nobody"; for anyone else both do nothing. become_sandbox_owner returns
// false when the child could not change its user.
void give_sandbox_away(const LauncherSandbox &s);
bool become_sandbox_owner();

// In-process: the delete event a window manager's close request becomes.
void send_delete_event(GtkWidget *window);

// In-process: gives the keys named (X keysyms) that the X server's keymap
// lacks, such as the keypad's Tab and Space, keycodes of their own, so that
// xdotool types them as it does every other key instead of changing the
// keymap under each one.
void map_keys(const std::vector<std::string> &keysyms);

// Turns the main loop until cond holds or timeout_ms pass; returns cond().
bool pump_until(bool (*cond)(), int timeout_ms = 5000);
void pump_for(int ms);

// xdotool with arguments; its standard output without the last line end.
std::string xdotool(const std::vector<std::string> &args, int timeout_s = 15);
// The id of the visible window whose name matches regex, once it is there
// ("" after timeout_s).
std::string wait_for_window(const std::string &name_regex, int timeout_s = 15);
// The visible windows whose names match regex, now.
std::vector<std::string> visible_windows(const std::string &name_regex);
// Waits until no visible window's name matches regex; false when one still
// does after timeout_ms.
bool windows_gone(const std::string &name_regex, int timeout_ms = 5000);
// Moves the pointer to a screen position and waits until it is there.
void move_pointer(int x, int y);
// A window's place on the screen and its size.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
Geometry geometry_of(const std::string &window_id);
// In-process: where a widget shows on the screen, and whether it lies
// wholly inside a rectangle (the screen's, a window's).
Geometry on_screen(GtkWidget *widget);
bool lies_inside(const Geometry &inner, const Geometry &outer);
// In-process: a window's picture saved as screenshots/<name>.png in the build tree.
void save_window_picture(GtkWidget *window, const std::string &name);
// The rectangle around the pixels in which two pictures of one size differ;
// empty when they are the same.
Geometry changed_between(GdkPixbuf *a, GdkPixbuf *b);
// A round trip to the program of a window through the X server: a
// _NET_WM_PING sent to the window comes back once GDK has taken in every
// event that reached the window before it, so that the handlers of the keys
// and clicks typed so far have run. False when no answer comes within
// timeout_ms, or the window is gone.
bool events_handled(const std::string &window_id, int timeout_ms = 10000);
// Two round trips: after the events, one more turn of the program's main
// loop, in which GTK+ paints what they changed.
bool repainted(const std::string &window_id);
// A player's click at a position in a window: press, a moment, release.
void click_at(const std::string &window_id, int x, int y);
// The window-manager close request (WM_DELETE_WINDOW).
void close_window(const std::string &window_id);
