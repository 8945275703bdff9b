// The launcher driven by a game controller alone, in-process on a private X
// server: SDL's virtual game controller, plugged in after the launcher has
// started, moves the focus, presses A and B in the main window, the
// options dialog, the question and the message box, fills a text field
// through the on-screen keyboard, shows the legend of its buttons, and
// goes away while a button is held.
#include "window/backdrop.h"
#include "system/controller.h"
#include "look/controller_legend.h"
#include "window/focus.h"
#include "look/dialogs.h"
#include "app/actions.h"
#include "look/widgets.h"
#include "launcher_test_util.h"
#include "options/onscreen_keyboard.h"

#include <SDL.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

SDL_Joystick *pad;

bool controllers_started()
{
    return controller_poll_interval_ms() > 0;
}

// A virtual game controller with every button and axis; SDL maps it as
// one. Returns the test's own handle on it, for setting what is held.
SDL_Joystick *plug_in_pad()
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

void unplug_pad()
{
    SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(pad);
}

// Sets a button and waits until the launcher has read it, so that a quick
// press and release are not lost between two reads.
int button_index;
Uint8 button_value;

void set_button(int button, Uint8 value)
{
    SDL_JoystickSetVirtualButton(pad, button, value);
    button_index = button, button_value = value;
    pump_until([] { return SDL_JoystickGetButton(pad, button_index) == button_value; });
}

void tap(int button)
{
    set_button(button, 1);
    set_button(button, 0);
}

int axis_index;
Sint16 axis_value;

void set_stick_x(Sint16 value)
{
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, value);
    axis_index = SDL_CONTROLLER_AXIS_LEFTX, axis_value = value;
    pump_until([] { return SDL_JoystickGetAxis(pad, axis_index) == axis_value; });
}

int wanted_focus;

void tap_to(int button, int focus)
{
    tap(button);
    wanted_focus = focus;
    pump_until([] { return focused_button() == wanted_focus; });
}

// The launcher up and a controller plugged in after its start.
void show_launcher_with_pad()
{
    show_launcher();
    pump_until(controllers_started);
    printf("before: %d open, read every %d ms\n", open_controller_count(),
           controller_poll_interval_ms());
    pad = plug_in_pad();
    pump_until([] { return open_controller_count() == 1; });
    printf("plugged in: %d open, read every %d ms\n", open_controller_count(),
           controller_poll_interval_ms());
}

const char *const kPluggedIn = "before: 0 open, read every 1000 ms\n"
                               "plugged in: 1 open, read every 16 ms\n";

bool shown(const char *name)
{
    return GTK_WIDGET_VISIBLE(_widget(name));
}

std::string focus_in(const char *dialog)
{
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(_widget(dialog)));
    return focus ? glade_get_widget_name(focus) : "none";
}

GtkWidget *focus_before;

// Moves the options dialog's focus with the D-pad and says where it is.
std::string options_focus_after(int button)
{
    focus_before = gtk_window_get_focus(GTK_WINDOW(_widget("options_dlg")));
    tap(button);
    pump_until(
        [] { return gtk_window_get_focus(GTK_WINDOW(_widget("options_dlg"))) != focus_before; },
        2000);
    return focus_in("options_dlg");
}

const char *toggle_name;

int get_toggle_state(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_widget(name)));
}

// A on the focused switch, until it is on.
void switch_on(const char *name)
{
    tap(SDL_CONTROLLER_BUTTON_A);
    toggle_name = name;
    pump_until([] { return get_toggle_state(toggle_name) != 0; });
    printf("A: %s on\n", name);
}

} // namespace

TEST(Controller, DrivesTheButtonsAndTheOptionsDialog)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher_with_pad();
            // The first move shows the focus on Play.
            tap_to(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
            tap_to(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
            printf("D-pad: %d %s\n", focused_button(), hotspot_states().c_str());
            set_stick_x(11000); // within the dead zone
            printf("stick at a third: %d\n", focused_button());
            set_stick_x(20000);
            pump_until([] { return focused_button() == 4; });
            set_stick_x(0);
            set_stick_x(-20000);
            pump_until([] { return focused_button() == 1; });
            set_stick_x(0);
            printf("stick right, left: %d\n", focused_button());
            set_button(SDL_CONTROLLER_BUTTON_A, 1);
            pump_until([] { return hotspot_table[1].state == LOOK_PRESSED; });
            printf("A held: %s options %d\n", hotspot_states().c_str(), shown("options_dlg"));
            set_button(SDL_CONTROLLER_BUTTON_A, 0);
            pump_until([] { return shown("options_dlg"); });
            printf("A let go: %s options %d\n", hotspot_states().c_str(), shown("options_dlg"));

            // Down and up go through every widget but the text fields.
            printf("focus %s\n", focus_in("options_dlg").c_str());
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            switch_on("opt_gllibrary");
            // Down stops at the library's path, now usable.
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            switch_on("opt_nosound");
            for (int i = 0; i < 4; i++)
                printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            switch_on("opt_rocknride");
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            settle();
            printf("right, right, left: port %g\n", gtk_spin_button_get_value(GTK_SPIN_BUTTON(_widget("opt_rocknride_port"))));
            for (int i = 0; i < 5; i++)
                printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            printf("up: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_UP).c_str());
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            printf("down: %s\n", options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN).c_str());
            // Sideways picks a radio pair's other choice.
            tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            pump_until([] { return get_toggle_state("opt_dedicated") != 0; });
            printf("right: %s dedicated %d\n", focus_in("options_dlg").c_str(),
                   get_toggle_state("opt_dedicated"));
            tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            pump_until([] { return get_toggle_state("opt_game") != 0; });
            printf("left: %s game %d\n", focus_in("options_dlg").c_str(),
                   get_toggle_state("opt_game"));

            // B is Cancel: nothing of it is kept.
            tap(SDL_CONTROLLER_BUTTON_B);
            pump_until([] { return !shown("options_dlg"); });
            std::string settings = read_file(std::string(vorn_getprefpath()) + "/.tharnaxlaunch");
            printf("B: options %d, nosound=y saved %d\n", shown("options_dlg"),
                   settings.find("nosound=y") != std::string::npos);
            // B in the main window does nothing: once read, it has run.
            tap(SDL_CONTROLLER_BUTTON_B);
            settle();
            printf("B: main window %d options %d\n", shown("MainWindow"), shown("options_dlg"));
        },
        launcher_env(s), 60);
    EXPECT_EQ(r.out, std::string(kPluggedIn) + "D-pad: 1 0100000000\n"
                                               "stick at a third: 1\n"
                                               "stick right, left: 1\n"
                                               "A held: 0200000000 options 0\n"
                                               "A let go: 0100000000 options 1\n"
                                               "focus opt_game\n"
                                               "down: opt_glide\n"
                                               "down: opt_gllibrary\n"
                                               "A: opt_gllibrary on\n"
                                               "down: opt_gllibrary_path\n"
                                               "down: opt_nosound\n"
                                               "A: opt_nosound on\n"
                                               "down: opt_nointro\n"
                                               "down: opt_nocdrom\n"
                                               "down: opt_nomousegrab\n"
                                               "down: opt_rocknride\n"
                                               "A: opt_rocknride on\n"
                                               "down: opt_rocknride_port\n"
                                               "right, right, left: port 1\n"
                                               "down: opt_cdrom\n"
                                               "down: opt_deadzone\n"
                                               "down: opt_gspyfile\n"
                                               "down: opts_cancel\n"
                                               "down: opts_ok\n"
                                               "up: opts_cancel\n"
                                               "down: opts_ok\n"
                                               "down: opt_game\n"
                                               "right: opt_dedicated dedicated 1\n"
                                               "left: opt_game game 1\n"
                                               "B: options 0, nosound=y saved 0\n"
                                               "B: main window 1 options 0\n")
        << r.err;
    remove_tree(s.root);
}

namespace
{

// The player's part while the launcher waits in a dialog of its own,
// which turns the main loop itself: a script of steps, played by a timer.
// Each step sets a button (unless button is -1) and waits until SDL has it,
// then until done() holds, and prints report(). A button the launcher has
// read has also run: it reads the next only once the last one's idle call
// is done.
struct Step {
    int button, value;
    bool (*done)();
    void (*report)();
};

const Step *script;
int script_step;
bool step_started;

gboolean play_script(gpointer)
{
    const Step &step = script[script_step];
    if (!step.done && !step.report && step.button < 0)
        return FALSE; // the end
    if (!step_started) {
        if (step.button >= 0)
            SDL_JoystickSetVirtualButton(pad, step.button, (Uint8)step.value);
        step_started = true;
    }
    if (step.button >= 0 && SDL_JoystickGetButton(pad, step.button) != step.value)
        return TRUE;
    if (step.done && !step.done())
        return TRUE;
    if (step.report)
        step.report();
    script_step++;
    step_started = false;
    return TRUE;
}

bool script_ended()
{
    const Step &step = script[script_step];
    return !step.done && !step.report && step.button < 0;
}

void play(const Step *steps)
{
    script = steps;
    g_timeout_add(10, play_script, NULL);
    pump_until(script_ended, 50000);
}

const char *yesno_text()
{
    return gtk_label_get_text(GTK_LABEL(_widget("yesno_label")));
}

} // namespace

// A game that ends at once brings the window back with a message: B
// dismisses it. Uninstall asks: B answers no, A on Yes answers yes.
TEST(Controller, BClosesTheMessageAndAnswersTheQuestionNo)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_recording_stub(s.bin + "/tharnax", s.log, 1); // fails at once
    ChildResult r = run_in_child(
        [] {
            show_launcher_with_pad();
            const int A = SDL_CONTROLLER_BUTTON_A, B = SDL_CONTROLLER_BUTTON_B;
            const int DOWN = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
            const int RIGHT = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
            static const Step steps[] = {
                {DOWN, 1, nullptr, nullptr},
                {DOWN, 0, [] { return focused_button() == 0; }, nullptr},
                {A, 1, nullptr, nullptr},
                {A, 0, [] { return shown("ok_msgbox"); },
                 [] { printf("A on Play: message %d\n", shown("ok_msgbox")); }},
                {B, 1, nullptr, nullptr},
                {B, 0, [] { return !shown("ok_msgbox"); },
                 [] {
                     printf("B: message %d main window %d\n", shown("ok_msgbox"),
                            shown("MainWindow"));
                 }},
                {RIGHT, 1, nullptr, nullptr},
                {RIGHT, 0, [] { return focused_button() == 3; }, nullptr},
                {DOWN, 1, nullptr, nullptr},
                {DOWN, 0, [] { return focused_button() == 4; }, nullptr},
                {DOWN, 1, nullptr, nullptr},
                {DOWN, 0, [] { return focused_button() == 5; }, nullptr},
                {A, 1, nullptr, nullptr},
                {A, 0, [] { return shown("yesno_dlg"); },
                 [] { printf("A on Uninstall: %s\n", yesno_text()); }},
                {B, 1, nullptr, nullptr},
                {B, 0, [] { return !shown("yesno_dlg"); },
                 [] { printf("B: question %d\n", shown("yesno_dlg")); }},
                {A, 1, nullptr, nullptr},
                {A, 0, [] { return shown("yesno_dlg"); }, nullptr},
                {RIGHT, 1, nullptr, nullptr},
                {RIGHT, 0, [] { return focus_in("yesno_dlg") == "yesno_yes_button"; }, nullptr},
                {A, 1, nullptr, nullptr},
                {A, 0, [] { return g_str_has_suffix(yesno_text(), "REALLY sure?!") != 0; },
                 [] { printf("right, A: %s\n", yesno_text()); }},
                {B, 1, nullptr, nullptr},
                {B, 0, [] { return !shown("yesno_dlg"); },
                 [] {
                     printf("B: question %d message %d\n", shown("yesno_dlg"), shown("ok_msgbox"));
                 }},
                {-1, 0, nullptr, nullptr},
            };
            play(steps);
        },
        launcher_env(s), 60);
    EXPECT_EQ(r.out, std::string(kPluggedIn) + "A on Play: message 1\n"
                                               "B: message 0 main window 1\n"
                                               "A on Uninstall: Uninstall: Are you SURE?!\n"
                                               "B: question 0\n"
                                               "right, A: Uninstall: Are you REALLY sure?!\n"
                                               "B: question 0 message 0\n")
        << r.err;
    EXPECT_EQ(read_file(s.log), "<--rend_glide> \n"); // the game once, the uninstaller never
    remove_tree(s.root);
}

// A controller that goes away while A is held lets go without acting; the
// focus stays where it was, and the launcher goes back to looking once a
// second.
TEST(Controller, UnpluggedWhileAButtonIsHeldRunsNothing)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_recording_stub(s.bin + "/netscape", s.log);
    ChildResult r = run_in_child(
        [] {
            show_launcher_with_pad();
            tap_to(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
            tap_to(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3);
            set_button(SDL_CONTROLLER_BUTTON_A, 1);
            pump_until([] { return hotspot_table[3].state == LOOK_PRESSED; });
            printf("A held: %s\n", hotspot_states().c_str());
            unplug_pad();
            pump_until([] { return open_controller_count() == 0; });
            settle(); // what the removal left to an idle call has run
            printf("unplugged: %d %s, %d open, read every %d ms\n", focused_button(),
                   hotspot_states().c_str(), open_controller_count(),
                   controller_poll_interval_ms());
        },
        launcher_env(s), 60);
    EXPECT_EQ(r.out, std::string(kPluggedIn) + "A held: 0002000000\n" +
                         "unplugged: 3 0001000000, 0 open, read every 1000 ms\n")
        << r.err;
    EXPECT_EQ(read_file(s.log), ""); // the README was not opened
    remove_tree(s.root);
}

namespace
{

std::string key_before;
std::string mount_table; // a mount table of the sandbox's

// Moves over the on-screen keyboard with the D-pad until the key (or
// suggestion) labelled so has the focus.
void key_to(const char *label, int button)
{
    for (int i = 0; i < 12 && strcmp(onscreen_keyboard_focused_key(), label) != 0; i++) {
        key_before = onscreen_keyboard_focused_key();
        tap(button);
        pump_until([] { return key_before != onscreen_keyboard_focused_key(); }, 2000);
    }
}

std::string text_before;

// A button that changes the keyboard's text, and the text after it.
std::string text_after(int button)
{
    text_before = onscreen_keyboard_text();
    tap(button);
    pump_until([] { return text_before != onscreen_keyboard_text(); }, 2000);
    return onscreen_keyboard_text();
}

// Down in the options dialog until the named widget has the focus.
void options_focus_to(const char *name)
{
    for (int i = 0; i < 20 && focus_in("options_dlg") != name; i++)
        options_focus_after(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
}

bool keyboard_shown()
{
    return shown_onscreen_keyboard() != nullptr;
}

} // namespace

// Back opens Setup; the controller alone turns on "CD-ROM path" and fills
// it on the on-screen keyboard: typing, a suggestion of the mounted media,
// typing on; B leaves a second edit unkept; Start keeps the text, presses
// OK and plays, and the game is given the path.
TEST(Controller, FillsATextFieldOnTheOnScreenKeyboardAndPlays)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string mounts = s.root + "/mounts";
    write_file(mounts, "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/tester/THARNAX iso9660 ro 0 0\n");
    mount_table = mounts;
    ChildResult r = run_in_child(
        [] {
            static const SuggestionPlaces places = {"", mount_table.c_str(), "tester", nullptr};
            set_suggestion_places(&places);
            show_launcher_with_pad();
            const int A = SDL_CONTROLLER_BUTTON_A, UP = SDL_CONTROLLER_BUTTON_DPAD_UP;
            const int DOWN = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
            const int LEFT = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
            const int RIGHT = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
            tap(SDL_CONTROLLER_BUTTON_BACK);
            pump_until([] { return shown("options_dlg"); });
            printf("Back: options %d\n", shown("options_dlg"));
            options_focus_to("opt_cdrom");
            switch_on("opt_cdrom");
            options_focus_to("opt_cdrom_path");
            tap(A);
            pump_until(keyboard_shown);
            printf("A on %s: keyboard %d at %s\n", focus_in("options_dlg").c_str(),
                   keyboard_shown(), onscreen_keyboard_focused_key());

            key_to("3", RIGHT);
            key_to("d", DOWN);
            tap(A); // twice quickly: both count
            tap(A);
            pump_until([] { return strlen(onscreen_keyboard_text()) == 2; }, 2000);
            printf("A, A: \"%s\"\n", onscreen_keyboard_text());
            printf("Y: \"%s\"\n", text_after(SDL_CONTROLLER_BUTTON_Y).c_str());
            printf("X: \"%s\"\n", text_after(SDL_CONTROLLER_BUTTON_X).c_str());
            key_to("/media/tester/THARNAX", UP);
            printf("up to %s, A: \"%s\"\n", onscreen_keyboard_focused_key(),
                   text_after(A).c_str());
            key_to("c", DOWN);
            key_to("/", RIGHT); // round the row from c
            printf("A: \"%s\"\n", text_after(A).c_str());
            key_to("z", LEFT);
            key_to("Shift", DOWN);
            tap(A);
            key_to("Z", UP); // relabelled once the Shift is on
            printf("Shift, A: \"%s\"\n", text_after(A).c_str());
            tap(SDL_CONTROLLER_BUTTON_START);
            pump_until([] { return !keyboard_shown(); });
            printf("Start: keyboard %d, field \"%s\", focus %s\n", keyboard_shown(),
                   entry_text("opt_cdrom_path"), focus_in("options_dlg").c_str());

            tap(A);
            pump_until(keyboard_shown);
            printf("X: \"%s\"\n", text_after(SDL_CONTROLLER_BUTTON_X).c_str());
            tap(SDL_CONTROLLER_BUTTON_B);
            pump_until([] { return !keyboard_shown(); });
            printf("B: keyboard %d, field \"%s\"\n", keyboard_shown(),
                   entry_text("opt_cdrom_path"));

            tap(SDL_CONTROLLER_BUTTON_START);
            pump_until([] { return !shown("options_dlg"); });
            printf("Start: options %d\n", shown("options_dlg"));
            tap(SDL_CONTROLLER_BUTTON_START); // plays: the launcher ends
            pump_for(3000);
            printf("still here\n");
        },
        launcher_env(s), 60);
    EXPECT_EQ(r.out, std::string(kPluggedIn) + "Back: options 1\n"
                                               "A: opt_cdrom on\n"
                                               "A on opt_cdrom_path: keyboard 1 at 1\n"
                                               "A, A: \"dd\"\n"
                                               "Y: \"dd \"\n"
                                               "X: \"dd\"\n"
                                               "up to /media/tester/THARNAX, A: "
                                               "\"/media/tester/THARNAX\"\n"
                                               "A: \"/media/tester/THARNAX/\"\n"
                                               "Shift, A: \"/media/tester/THARNAX/Z\"\n"
                                               "Start: keyboard 0, field "
                                               "\"/media/tester/THARNAX/Z\", focus opt_cdrom_path\n"
                                               "X: \"/media/tester/THARNAX/\"\n"
                                               "B: keyboard 0, field \"/media/tester/THARNAX/Z\"\n"
                                               "Start: options 0\n")
        << r.err;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(s.log), "<--cdrom> </media/tester/THARNAX/Z> <--rend_glide> \n");
    remove_tree(s.root);
}

namespace
{

// The bottom left corner of the main window, where the legend goes, as it
// is on the screen: how many of its pixels differ from the picture's.
GdkPixbuf *plain_corner;

GdkPixbuf *grab_corner()
{
    int h = backdrop()->allocation.height;
    return grab(backdrop()->window, 0, h * 7 / 8, 300, h / 8);
}

int changed_in_corner()
{
    settle(); // the redraws included
    GdkPixbuf *now = grab_corner();
    int changed = 0, n = gdk_pixbuf_get_rowstride(now) * gdk_pixbuf_get_height(now);
    const guchar *a = gdk_pixbuf_get_pixels(now), *b = gdk_pixbuf_get_pixels(plain_corner);
    for (int i = 0; i < n; i++)
        changed += a[i] != b[i];
    g_object_unref(now);
    return changed > 1000;
}

// A screenshot of a window's lowest rows (all of it when rows is 0).
void save_window(GdkWindow *window, const std::string &name, int rows = 0)
{
    int w, h;
    gdk_drawable_get_size(window, &w, &h);
    GdkPixbuf *shot = grab(window, 0, rows > 0 && rows < h ? h - rows : 0);
    save_screenshot(shot, name);
    g_object_unref(shot);
}

// A key pressed and let go on a window, as the X server would deliver it.
void send_key(GtkWidget *window, guint keyval)
{
    GdkKeymapKey *keys;
    gint n;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(NULL, keyval, &keys, &n)) {
        code = (guint16)keys[0].keycode;
        g_free(keys);
    }
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window->window));
        event->key.send_event = TRUE;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        event->key.time = GDK_CURRENT_TIME;
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    settle();
}

} // namespace

// The on-screen keyboard with a real keyboard: the arrows move over the
// keys, Return presses one, a letter types itself, Backspace deletes;
// Return on Done keeps the text, Escape drops it.
TEST(Controller, TheOnScreenKeyboardTakesTheArrowsAndReturn)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            show_launcher();
            run_action(1);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_gspyfile")), TRUE);
            GtkWidget *field = _widget("opt_gspyfile_path");
            open_onscreen_keyboard(field);
            GtkWidget *keyboard = shown_onscreen_keyboard();
            settle();
            printf("opened: \"%s\" at %s\n", onscreen_keyboard_text(),
                   onscreen_keyboard_focused_key());
            send_key(keyboard, GDK_Down);
            send_key(keyboard, GDK_Right);
            send_key(keyboard, GDK_Right);
            send_key(keyboard, GDK_Up);
            printf("down, right, right, up: %s\n", onscreen_keyboard_focused_key());
            send_key(keyboard, GDK_Return);
            pump_until([] { return g_str_has_suffix(onscreen_keyboard_text(), "3") != 0; });
            send_key(keyboard, GDK_x);
            send_key(keyboard, GDK_BackSpace);
            printf("Return, x, Backspace: \"%s\"\n", onscreen_keyboard_text());
            send_key(keyboard, GDK_Escape);
            printf("Escape: keyboard %d, field \"%s\"\n", shown_onscreen_keyboard() != nullptr,
                   entry_text("opt_gspyfile_path"));
            open_onscreen_keyboard(field);
            send_key(keyboard, GDK_BackSpace);
            for (int i = 0; i < 4; i++)
                send_key(keyboard, GDK_Down);
            send_key(keyboard, GDK_Left); // round the row
            printf("Backspace, down, left: %s\n", onscreen_keyboard_focused_key());
            send_key(keyboard, GDK_Return);
            pump_until([] { return shown_onscreen_keyboard() == nullptr; });
            printf("Return: keyboard %d, field \"%s\"\n",
                   shown_onscreen_keyboard() != nullptr, entry_text("opt_gspyfile_path"));
        },
        launcher_env(s), 60);
    EXPECT_EQ(r.out, "opened: \"gamespy.cfg\" at 1\n"
                     "down, right, right, up: 3\n"
                     "Return, x, Backspace: \"gamespy.cfg3\"\n"
                     "Escape: keyboard 0, field \"gamespy.cfg\"\n"
                     "Backspace, down, left: Done\n"
                     "Return: keyboard 0, field \"gamespy.cf\"\n")
        << r.err;
    remove_tree(s.root);
}

// The on-screen keyboard holds a whole setting (1023 bytes) and deletes
// whole characters; it is a dialog of the options dialog's, titled with its
// field's name, which offers the library of the renderer chosen.
TEST(Controller, TheOnScreenKeyboardKeepsWholeTextsAndCharacters)
{
    LauncherSandbox s = make_launcher_sandbox();
    std::string libs = s.root + "/libs";
    mkdir(libs.c_str(), 0755);
    mkdir((libs + "/usr").c_str(), 0755);
    mkdir((libs + "/usr/lib").c_str(), 0755);
    write_file(libs + "/usr/lib/libglide3.so.3", "");
    write_file(libs + "/usr/lib/libGL.so.1", "");
    static std::string root;
    root = libs;
    ChildResult r = run_in_child(
        [] {
            static SuggestionPlaces places = {root.c_str(), nullptr, nullptr, nullptr};
            set_suggestion_places(&places);
            show_launcher();
            run_action(1);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_cdrom")), TRUE);
            GtkWidget *field = _widget("opt_cdrom_path");
            std::string long_path = "/media/" + std::string(893, 'x');
            gtk_entry_set_text(GTK_ENTRY(field), long_path.c_str());
            open_onscreen_keyboard(field);
            GtkWidget *keyboard = shown_onscreen_keyboard();
            settle();
            printf("title \"%s\", dialog %d, of the options %d, in the task list %d\n",
                   gtk_window_get_title(GTK_WINDOW(keyboard)),
                   gtk_window_get_type_hint(GTK_WINDOW(keyboard)) == GDK_WINDOW_TYPE_HINT_DIALOG,
                   gtk_window_get_transient_for(GTK_WINDOW(keyboard)) ==
                       GTK_WINDOW(_widget("options_dlg")),
                   !gtk_window_get_skip_taskbar_hint(GTK_WINDOW(keyboard)));
            printf("opened: %zu bytes\n", strlen(onscreen_keyboard_text()));
            for (int i = 0; i < 200; i++)
                send_key(keyboard, GDK_y);
            onscreen_keyboard_keep();
            printf("kept: %zu bytes\n", strlen(entry_text("opt_cdrom_path")));
            gtk_entry_set_text(GTK_ENTRY(field), "/media/caf\xc3\xa9");
            open_onscreen_keyboard(field);
            onscreen_keyboard_delete();
            send_key(keyboard, GDK_e);
            onscreen_keyboard_delete();
            onscreen_keyboard_delete();
            send_key(keyboard, GDK_f);
            send_key(keyboard, GDK_e);
            printf("delete, e, delete, delete, f, e: \"%s\"\n", onscreen_keyboard_text());
            onscreen_keyboard_keep();
            printf("kept: \"%s\"\n", entry_text("opt_cdrom_path"));
            // The library field with each renderer.
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_gllibrary")), TRUE);
            for (const char *renderer : {"opt_glide", "opt_opengl"}) {
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget(renderer)), TRUE);
                open_onscreen_keyboard(_widget("opt_gllibrary_path"));
                settle();
                printf("%s: title \"%s\", offers", renderer,
                       gtk_window_get_title(GTK_WINDOW(keyboard)));
                for (int i = 0; i < onscreen_keyboard_suggestion_count(); i++)
                    printf(" %s", onscreen_keyboard_suggestion(i));
                printf("\n");
                onscreen_keyboard_drop();
            }
        },
        launcher_env(s), 60);
    EXPECT_EQ(r.out, "title \"CD-ROM path\", dialog 1, of the options 1, in the task list 0\n"
                     "opened: 900 bytes\n"
                     "kept: 1023 bytes\n"
                     "delete, e, delete, delete, f, e: \"/media/cafe\"\n"
                     "kept: \"/media/cafe\"\n"
                     "opt_glide: title \"Specify path to libGlide.so\", offers /usr/lib/libglide3.so.3\n"
                     "opt_opengl: title \"Specify path to libGL.so\", offers /usr/lib/libGL.so.1\n")
        << r.err;
    remove_tree(s.root);
}

// The legend shows with the first controller, goes when the pointer moves
// and comes back with the next button; the last controller leaving takes it
// away. Screenshots of it and of the on-screen keyboard land in the build
// tree's screenshots/, at scales 1 and 2.
TEST(Controller, TheLegendShowsWhileAControllerIsInUse)
{
    for (const char *scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        static std::string scale_name;
        scale_name = scale;
        LauncherSandbox s = make_launcher_sandbox();
        EnvChanges env = with_scale(launcher_env(s), scale);
        mount_table = s.root + "/mounts";
        write_file(mount_table, "/dev/sr0 /media/player/THARNAX iso9660 ro 0 0\n"
                                "/dev/sdb1 /mnt/usb vfat rw 0 0\n");
        ChildResult r = run_in_child(
            [] {
                show_launcher();
                pump_until(controllers_started);
                plain_corner = grab_corner();
                printf("no controller: legend %d, drawn %d\n", controller_legend_shown(),
                       changed_in_corner());
                pad = plug_in_pad();
                pump_until(controller_legend_shown);
                printf("plugged in: legend %d, drawn %d\n", controller_legend_shown(),
                       changed_in_corner());
                // The bottom of the window, where the legend is.
                save_window(backdrop()->window, "legend-" + scale_name,
                            backdrop()->allocation.height / 5);
                pointer_to(100, 100);
                pump_until([] { return !controller_legend_shown(); });
                printf("pointer: legend %d, drawn %d\n", controller_legend_shown(),
                       changed_in_corner());
                tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                pump_until(controller_legend_shown);
                printf("D-pad: legend %d, drawn %d\n", controller_legend_shown(),
                       changed_in_corner());

                // A question takes the controller: its own legend shows, the
                // main window's goes until it is answered.
                g_timeout_add(
                    20,
                    [](gpointer) -> gboolean {
                        if (!GTK_WIDGET_MAPPED(_widget("yesno_dlg")))
                            return TRUE;
                        pump_until([] { return !changed_in_corner(); }, 2000);
                        printf("question: legend %d, drawn %d\n", controller_legend_shown(),
                               changed_in_corner());
                        save_window(_widget("yesno_dlg")->window, "question-legend-" + scale_name);
                        close_dialog_with_default(_widget("yesno_dlg"));
                        return FALSE;
                    },
                    NULL);
                ask_yes_no("Uninstall: Are you SURE?!");
                pump_until([] { return changed_in_corner() != 0; });
                printf("answered: drawn %d\n", changed_in_corner());

                tap(SDL_CONTROLLER_BUTTON_BACK);
                pump_until([] { return shown("options_dlg"); });
                // Turn on the CD-ROM path and open the keyboard on it.
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_cdrom")), TRUE);
                gtk_widget_grab_focus(_widget("opt_cdrom_path"));
                settle();
                save_window(_widget("options_dlg")->window, "options-legend-" + scale_name);
                static const SuggestionPlaces places = {"", mount_table.c_str(), "player",
                                                        nullptr};
                set_suggestion_places(&places);
                tap(SDL_CONTROLLER_BUTTON_A);
                pump_until(keyboard_shown);
                key_to("/media/player/THARNAX", SDL_CONTROLLER_BUTTON_DPAD_UP);
                text_after(SDL_CONTROLLER_BUTTON_A);
                key_to("1", SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                key_to("7", SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
                key_to("m", SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                key_to("/", SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
                text_after(SDL_CONTROLLER_BUTTON_A);
                key_to("Backspace", SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                key_to("Space", SDL_CONTROLLER_BUTTON_DPAD_LEFT);
                settle();
                save_window(shown_onscreen_keyboard()->window, "keyboard-" + scale_name);
                printf("keyboard: legend %d\n", controller_legend_shown());
                tap(SDL_CONTROLLER_BUTTON_B);
                pump_until([] { return !keyboard_shown(); });
                tap(SDL_CONTROLLER_BUTTON_B);
                pump_until([] { return !shown("options_dlg"); });

                unplug_pad();
                pump_until([] { return open_controller_count() == 0; });
                printf("unplugged: legend %d, drawn %d\n", controller_legend_shown(),
                       changed_in_corner());
            },
            env, 60);
        EXPECT_EQ(r.out, "no controller: legend 0, drawn 0\n"
                         "plugged in: legend 1, drawn 1\n"
                         "pointer: legend 0, drawn 0\n"
                         "D-pad: legend 1, drawn 1\n"
                         "question: legend 1, drawn 0\n"
                         "answered: drawn 1\n"
                         "keyboard: legend 1\n"
                         "unplugged: legend 0, drawn 0\n")
            << r.err;
        remove_tree(s.root);
    }
}
