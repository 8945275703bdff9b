/*
 * Gives the launcher's tests their sandbox, an in-process launcher and ways to watch and drive its
 * windows. A test builds a sandbox with make_launcher_sandbox and an environment with
 * launcher_env, then in a forked child calls start_launcher_in_child or show_launcher before any
 * _widget lookup. After that, settle, pump_until and pump_for turn GTK's main loop. From outside
 * the process, xdotool and a second X connection in events_handled press keys and wait for the
 * window to take them in. Module-level state (replies_left, the one answering timer, x_error_seen,
 * the ping counter) lives for the whole process.
 */
#include "launcher_test_util.h"
#include "app/startup.h"
#include "window/backdrop.h"
#include "look/dialogs.h"
#include "core/game_location.h"
#include "look/widgets.h"
#include "look/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <gdk/gdkx.h>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

LauncherSandbox make_launcher_sandbox(bool with_game)
{
    // mkdir makes one level at a time, so parents come first: home, then .vorn, then prefs. The
    // settings file itself is not created here.
    LauncherSandbox s;
    s.root = make_temp_dir();
    s.home = s.root + "/home";
    s.bin = s.root + "/bin";
    s.log = s.root + "/calls.log";
    s.prefs = s.home + "/.vorn/tharnax";
    s.settings = s.prefs + "/.tharnaxlaunch";
    mkdir(s.home.c_str(), 0755);
    mkdir(s.bin.c_str(), 0755);
    mkdir((s.home + "/.vorn").c_str(), 0700);
    mkdir(s.prefs.c_str(), 0700);
    if (with_game)
        write_recording_stub(s.bin + "/tharnax", s.log);
    return s;
}

EnvChanges launcher_env(const LauncherSandbox &s, const std::string &data_dir)
{
    // The bare names THARNAX_SCALE and GDK_SCALE remove those variables, so a scale set in the
    // test runner's environment does not reach the launcher; with_scale appends its setting after
    // this removal.
    return {"HOME=" + s.home,
            "PATH=" + s.bin + ":/usr/bin:/bin",
            "THARNAX_DATA=" + (data_dir.empty() ? std::string(SOURCE_DIR "/data") : data_dir),
            "NO_AT_BRIDGE=1",
            "THARNAX_SCALE",
            "GDK_SCALE"};
}

EnvChanges with_scale(EnvChanges env, const std::string &scale)
{
    env.push_back("THARNAX_SCALE=" + scale);
    return env;
}

void start_launcher_in_child()
{
    // These are static and writable: gtk_init may take its own options out of argv, and the array
    // must outlive this call.
    static char program[] = "tharnaxlaunch";
    static char *argv[] = {program, nullptr};
    int argc = 1;
    char **args = argv;
    launcher_start_up(&argc, &args);
}

GtkWidget *backdrop()
{
    return gtk_bin_get_child(GTK_BIN(_widget("MainWindow")));
}

void settle()
{
    // A round's handlers can send requests whose answers arrive only after the next flush, so
    // draining once may leave events behind; three rounds catch these.
    for (int round = 0; round < 3; round++) {
        gdk_flush();
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
}

static bool backdrop_ready()
{
    // Both the backdrop's pixmaps and a mapped main window are needed before the first paint can
    // show the backdrop.
    return pixmaps_loaded && GTK_WIDGET_MAPPED(_widget("MainWindow"));
}

void show_launcher(bool stop_clock, bool tooltips)
{
    start_launcher_in_child();
    // Tooltips are switched off before the window shows, so no tooltip can appear over the area a
    // test inspects.
    if (!tooltips)
        g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", FALSE, NULL);
    determine_tharnax_path();
    gtk_widget_show(_widget("MainWindow"));
    pump_until(backdrop_ready);
    settle();
    // Stopping the clock removes the animation timer's source, so anim_frame and light_counter
    // keep their values from here on.
    if (stop_clock)
        g_source_remove(anim_timer);
}

void pointer_to(double x, double y)
{
    gint ox, oy;
    gdk_window_get_origin(backdrop()->window, &ox, &oy);
    move_pointer(ox + (int)x, oy + (int)y);
    settle();
}

std::string hotspot_states()
{
    std::string text;
    // Each state becomes one character, '0' plus its value; a state of 10 or more would show as a
    // character after '9'.
    for (const Hotspot &h : hotspot_table)
        text += (char)('0' + h.state);
    return text;
}

const char *entry_text(const char *name)
{
    return gtk_entry_get_text(GTK_ENTRY(_widget(name)));
}

// Replies still to give, taken from the front; answer_dialogs replaces the whole queue.
static std::vector<Reply> replies_left;

// Polled by the timer: the message box is checked first, so when both dialogs are up the question
// waits for the next tick. Returning TRUE keeps the timer running for the rest of the process.
static gboolean answer_shown_dialog(gpointer)
{
    GtkWidget *question = _widget("yesno_dlg");
    if (GTK_WIDGET_VISIBLE(_widget("ok_msgbox"))) {
        printf("message: %s\n", gtk_label_get_text(GTK_LABEL(_widget("ok_msgbox_label"))));
        gtk_button_clicked(GTK_BUTTON(_widget("ok_msgbox_button")));
    } else if (GTK_WIDGET_VISIBLE(question)) {
        static const char *const names[] = {"yes", "no", "close"};
        // With no replies left the question is answered No.
        Reply reply = NO;
        if (!replies_left.empty()) {
            reply = replies_left.front();
            replies_left.erase(replies_left.begin());
        }
        printf("question: %s -> %s\n", gtk_label_get_text(GTK_LABEL(_widget("yesno_label"))),
               names[reply]);
        switch (reply) {
        case YES: gtk_button_clicked(GTK_BUTTON(_widget("yesno_yes_button"))); break;
        case NO: gtk_button_clicked(GTK_BUTTON(_widget("yesno_no_button"))); break;
        case CLOSE: send_delete_event(question); break;
        }
    }
    fflush(stdout); // what was seen, also when the launcher ends abruptly
    return TRUE;
}

void answer_dialogs(const std::vector<Reply> &replies)
{
    // Only the first call adds the 20 ms timer; later calls only swap the queue, so one timer ever
    // answers.
    static bool playing;
    replies_left = replies;
    if (!playing)
        g_timeout_add(20, answer_shown_dialog, nullptr);
    playing = true;
}

// A width or height of 0 reaches to the edge: with a window 640 wide and x = 100, 540 columns are
// grabbed. The caller owns the new pixbuf.
GdkPixbuf *grab(GdkWindow *window, int x, int y, int width, int height)
{
    int window_width, window_height;
    gdk_drawable_get_size(window, &window_width, &window_height);
    return gdk_pixbuf_get_from_drawable(NULL, window, gdk_colormap_get_system(), x, y, 0, 0,
                                        width > 0 ? width : window_width - x,
                                        height > 0 ? height : window_height - y);
}

bool same_pictures(GdkPixbuf *a, GdkPixbuf *b)
{
    int width = gdk_pixbuf_get_width(a), height = gdk_pixbuf_get_height(a);
    if (width != gdk_pixbuf_get_width(b) || height != gdk_pixbuf_get_height(b))
        return false;
    // The pictures can have different channel counts, for example a PNG with alpha against a
    // 3-channel grab; each pointer steps by its own count, and same_pixel compares only RGB.
    int a_step = gdk_pixbuf_get_n_channels(a), b_step = gdk_pixbuf_get_n_channels(b);
    for (int y = 0; y < height; y++) {
        // Each row starts at pixel_at, which goes through the rowstride, because rows may be
        // padded beyond width times channels.
        const guchar *p = pixel_at(a, 0, y), *q = pixel_at(b, 0, y);
        for (int x = 0; x < width; x++, p += a_step, q += b_step)
            if (!same_pixel(p, q))
                return false;
    }
    return true;
}

bool shows_picture(GdkWindow *window, int x, int y, const std::string &path)
{
    GdkPixbuf *picture = gdk_pixbuf_new_from_file(path.c_str(), NULL);
    if (!picture)
        return false;
    GdkPixbuf *shown =
        grab(window, x, y, gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture));
    // A grab that failed counts as not showing the picture.
    bool same = shown && same_pictures(picture, shown);
    g_object_unref(picture);
    if (shown)
        g_object_unref(shown);
    return same;
}

void save_screenshot(GdkPixbuf *picture, const std::string &name)
{
    std::string dir = BINARY_DIR "/screenshots";
    // mkdir fails once the directory exists, and that failure is ignored.
    mkdir(dir.c_str(), 0755);
    // The least compression: the default one takes most of a window test's time.
    gdk_pixbuf_save(picture, (dir + "/" + name + ".png").c_str(), "png", NULL, "compression", "1",
                    NULL);
}

// lchown changes a link itself rather than its target, which matches FTW_PHYS. A nonzero return
// stops nftw, which then returns that value.
static int give_to_nobody(const char *path, const struct stat *, int, struct FTW *)
{
    struct passwd *nobody = getpwnam("nobody");
    return nobody ? lchown(path, nobody->pw_uid, nobody->pw_gid) : -1;
}

void give_sandbox_away(const LauncherSandbox &s)
{
    if (geteuid() != 0)
        return;
    // The root is opened to 0755 so that nobody can go into it, whatever mode make_temp_dir gave
    // it.
    chmod(s.root.c_str(), 0755);
    if (nftw(s.root.c_str(), give_to_nobody, 16, FTW_PHYS) != 0)
        ADD_FAILURE() << "cannot give " << s.root << " to nobody";
}

bool become_sandbox_owner()
{
    if (geteuid() != 0)
        return true;
    struct passwd *nobody = getpwnam("nobody");
    // The group is changed first, because setgid is refused once setuid has dropped root.
    return nobody && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

void send_delete_event(GtkWidget *window)
{
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    // The event takes its own reference, because gdk_event_free releases the event's window.
    event->any.window = GDK_WINDOW(g_object_ref(window->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void map_keys(const std::vector<std::string> &keysyms)
{
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int first, last, per_code;
    XDisplayKeycodes(display, &first, &last);
    // The map holds per_code symbols per keycode from first onwards; keycode c's row starts at (c
    // - first) * per_code, so with first = 8 and per_code = 7, keycode 10 uses entries 14 to 20.
    KeySym *map = XGetKeyboardMapping(display, first, last - first + 1, &per_code);
    int code = first;
    for (const std::string &name : keysyms) {
        KeySym sym = XStringToKeysym(name.c_str());
        // A keysym that already has a keycode keeps it.
        if (XKeysymToKeycode(display, sym) != 0)
            continue;
        // The next keycode without a symbol.
        auto unused = [&](int c) {
            for (int i = 0; i < per_code; i++)
                if (map[(c - first) * per_code + i] != NoSymbol)
                    return false;
            return true;
        };
        // code is not reset between names, so each missing keysym gets a different free keycode,
        // searched upwards from the last one used.
        while (code <= last && !unused(code))
            code++;
        if (code > last) {
            ADD_FAILURE() << "no keycode is free for " << name;
            break;
        }
        // Only the keycode's first column is set, the unshifted symbol.
        XChangeKeyboardMapping(display, code++, 1, &sym, 1);
    }
    XFree(map);
    XSync(display, False);
    settle();
}

static long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic milliseconds, so that deadlines do not move when the wall clock changes.
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000;
}

bool pump_until(bool (*cond)(), int timeout_ms)
{
    long deadline = now_ms() + timeout_ms;
    // When no events are pending, the loop sleeps 1 ms instead of blocking in the main loop, so
    // the deadline is checked regularly. cond is tested once more on return, so a condition met
    // just at the deadline still counts.
    while (!cond() && now_ms() < deadline) {
        if (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        else
            g_usleep(1000);
    }
    return cond();
}

void pump_for(int ms)
{
    long deadline = now_ms() + ms;
    while (now_ms() < deadline) {
        if (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        else
            g_usleep(1000);
    }
}

std::string xdotool(const std::vector<std::string> &args, int timeout_s)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = run_program(argv, {}, "", timeout_s).out;
    // Trailing newlines are stripped so the output can be compared or used as a window id
    // directly.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::vector<std::string> visible_windows(const std::string &name_regex)
{
    return split_lines(xdotool({"search", "--onlyvisible", "--name", name_regex}));
}

bool windows_gone(const std::string &name_regex, int timeout_ms)
{
    // The visible windows are polled every 10 ms.
    for (long deadline = now_ms() + timeout_ms;
         !visible_windows(name_regex).empty() && now_ms() < deadline;)
        pause_ms(10);
    return visible_windows(name_regex).empty();
}

std::string wait_for_window(const std::string &name_regex, int timeout_s)
{
    long deadline = now_ms() + timeout_s * 1000L;
    while (now_ms() < deadline) {
        std::vector<std::string> ids = visible_windows(name_regex);
        if (!ids.empty())
            return ids.front();
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return "";
}

void move_pointer(int x, int y)
{
    // "mousemove --sync" waits for a motion, which never comes when the
    // pointer is already there.
    std::string here = xdotool({"getmouselocation", "--shell"});
    int hx = -1, hy = -1;
    // If the output does not parse, hx and hy stay -1 and the pointer is moved anyway.
    sscanf(here.c_str(), "X=%d\nY=%d", &hx, &hy);
    if (hx != x || hy != y)
        xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

Geometry geometry_of(const std::string &window_id)
{
    Geometry g;
    std::string text = xdotool({"getwindowgeometry", "--shell", window_id});
    for (const std::string &line : split_lines(text)) {
        // rfind with position 0 works as a starts-with test on the line.
        if (line.rfind("X=", 0) == 0)
            g.x = atoi(line.c_str() + 2);
        else if (line.rfind("Y=", 0) == 0)
            g.y = atoi(line.c_str() + 2);
        else if (line.rfind("WIDTH=", 0) == 0)
            g.width = atoi(line.c_str() + 6);
        else if (line.rfind("HEIGHT=", 0) == 0)
            g.height = atoi(line.c_str() + 7);
    }
    return g;
}

Geometry on_screen(GtkWidget *widget)
{
    GtkWidget *top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, top_x = 0, top_y = 0;
    // The widget's origin is taken relative to its toplevel and added to the toplevel's screen
    // origin; the size comes from the allocation.
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    gdk_window_get_origin(top->window, &top_x, &top_y);
    return {top_x + x, top_y + y, widget->allocation.width, widget->allocation.height};
}

bool lies_inside(const Geometry &inner, const Geometry &outer)
{
    // Edges may touch: a rectangle equal to outer lies inside it.
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

void save_window_picture(GtkWidget *window, const std::string &name)
{
    GdkPixbuf *shot = grab(window->window);
    save_screenshot(shot, name);
    g_object_unref(shot);
}

Geometry changed_between(GdkPixbuf *a, GdkPixbuf *b)
{
    int width = gdk_pixbuf_get_width(a), height = gdk_pixbuf_get_height(a);
    int a_step = gdk_pixbuf_get_n_channels(a), b_step = gdk_pixbuf_get_n_channels(b);
    // right = -1 marks that no pixel differed. With differences at (3, 5) and (7, 2), the result
    // is x 3, y 2, width 5, height 4. Only a's size is read, so b must be at least as large.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; y++) {
        const guchar *p = pixel_at(a, 0, y), *q = pixel_at(b, 0, y);
        for (int x = 0; x < width; x++, p += a_step, q += b_step)
            if (!same_pixel(p, q)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? Geometry{} : Geometry{left, top, right - left + 1, bottom - top + 1};
}

static bool x_error_seen;

static int note_x_error(Display *, XErrorEvent *)
{
    x_error_seen = true;
    return 0;
}

bool events_handled(const std::string &window_id, int timeout_ms)
{
    // A connection of its own, so GTK's connection does not take the reply.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The handler catches an error such as a window that has gone and records it, instead of
    // Xlib's default handler ending the process; the previous handler is restored at the end.
    XErrorHandler previous = XSetErrorHandler(note_x_error);
    x_error_seen = false;
    Window window = (Window)strtoul(window_id.c_str(), nullptr, 0),
           root = DefaultRootWindow(display);
    // GDK answers on the root window, to the clients that watch its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    // The counter stamps each ping, so that a late answer to an earlier ping does not count as
    // this one's answer.
    static long pings;
    XEvent ping = {};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = (long)XInternAtom(display, "_NET_WM_PING", False);
    ping.xclient.data.l[1] = ++pings; // a time stamp, here our mark
    ping.xclient.data.l[2] = (long)window;
    XSendEvent(display, window, False, NoEventMask, &ping);
    // The sync sends the ping now and reports any error before the wait begins.
    XSync(display, False);
    bool answered = false;
    long deadline = now_ms() + timeout_ms;
    while (!answered && !x_error_seen && now_ms() < deadline) {
        if (!XPending(display)) {
            pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            // When nothing is queued, the loop waits up to 10 ms for the connection to become
            // readable, then checks the deadline again.
            poll(&connection, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // The answer has to be a ClientMessage on the root carrying the ping atom, this call's
        // stamp and the same window.
        answered = event.type == ClientMessage && event.xclient.window == root &&
                   event.xclient.data.l[0] == ping.xclient.data.l[0] &&
                   event.xclient.data.l[1] == pings && event.xclient.data.l[2] == (long)window;
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return answered;
}

bool repainted(const std::string &window_id)
{
    // The first round trip waits for the earlier events to be taken in, and the second for the
    // main-loop turn in which GTK paints.
    return events_handled(window_id) && events_handled(window_id);
}

void click_at(const std::string &window_id, int x, int y)
{
    // The coordinates are relative to the window and are converted through its geometry; the
    // button is held down for 50 ms.
    Geometry g = geometry_of(window_id);
    move_pointer(g.x + x, g.y + y);
    xdotool({"mousedown", "1"});
    pause_ms(50);
    xdotool({"mouseup", "1"});
}

void close_window(const std::string &window_id)
{
    run_program({X_DELETE_WINDOW, window_id});
}
