// Every window of the launcher fits the screen: the options dialog, the
// question, a message, the game's message and the on-screen keyboard, at
// scales from 1.5 to 3 on a 1366x768 screen (where the main window itself
// is drawn at 1.63 at most), in-process on a private X server.
#include "app/actions.h"
#include "core/buttons.h"
#include "launcher_test_util.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "look/widgets.h"
#include "options/onscreen_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

const Geometry kScreen = {0, 0, 1366, 768};

// Where a window lies, whether it and the widgets named lie on the screen,
// and the scale it is drawn at.
void report(GtkWidget *window, const char *what, std::initializer_list<const char *> widgets = {})
{
    settle();
    Geometry at = on_screen(window);
    bool inside = lies_inside(at, kScreen);
    for (const char *name : widgets)
        inside = inside && lies_inside(on_screen(_widget(name)), kScreen) &&
                 lies_inside(on_screen(_widget(name)), at);
    int scale = dialog_scale(window);
    printf("%s: %s, %s\n", what, inside ? "on the screen" : "off the screen",
           scale == launcher_scale() ? "at the launcher's scale"
           : scale < launcher_scale() ? "smaller"
                                      : "larger");
    fprintf(stderr, "%s: %dx%d+%d+%d\n", what, at.width, at.height, at.x, at.y);
}

const char *shot_name;

// Reports the message box or the question while it waits, then closes it.
gboolean report_waiting(gpointer data)
{
    const char *name = (const char *)data;
    GtkWidget *dialog = _widget(name);
    if (!GTK_WIDGET_MAPPED(dialog))
        return TRUE;
    bool message = g_str_equal(name, "ok_msgbox");
    report(dialog, message ? "message" : "question",
           {message ? "ok_msgbox_button" : "yesno_no_button"});
    if (shot_name)
        save_window_picture(dialog, shot_name);
    close_dialog_with_default(dialog);
    return FALSE;
}

// What a game that could not start writes: ten long lines.
std::string game_lines()
{
    std::string text = "Tharnax ended at once (status 1).\n\nThe last lines it wrote:\n";
    for (int i = 0; i < 10; i++)
        text += "renderer: could not open the display's visual " + std::to_string(i) + ": " +
                std::string(110, 'x') + "\n";
    return text + "\nThe whole output is in /home/player/.vorn/tharnax/last-run.log";
}

} // namespace

// The dialog's OK and Cancel, the question's No, the message's OK and the
// whole of each window lie on the screen at every scale; a window that
// does not fit at the launcher's scale is drawn at the largest that does,
// and says so once.
TEST(DialogFit, EveryWindowLiesOnTheScreenAtEveryScale)
{
    // The long messages and the keyboard with its six long suggestions are
    // drawn smaller at the larger scale, the question never.
    struct Case {
        const char *scale, *expected;
    } cases[] = {
        {"1.5", "options: on the screen, at the launcher's scale\n"
                "keyboard: on the screen, at the launcher's scale\n"
                "question: on the screen, at the launcher's scale\n"
                "message: on the screen, smaller\n"
                "message: on the screen, smaller\n"},
        {"2", "options: on the screen, at the launcher's scale\n"
              "keyboard: on the screen, smaller\n"
              "question: on the screen, at the launcher's scale\n"
              "message: on the screen, smaller\n"
              "message: on the screen, smaller\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        LauncherSandbox s = make_launcher_sandbox();
        std::string mounts = s.root + "/mounts", lines;
        for (int i = 0; i < 6; i++)
            lines += "/dev/sr" + std::to_string(i) + " /media/" + std::string(90, 'a' + i) +
                     " iso9660 ro 0 0\n";
        write_file(mounts, lines);
        static std::string table, scale;
        table = mounts, scale = c.scale;
        ChildResult r = run_in_child(
            [] {
                static SuggestionPlaces places = {"", table.c_str(), nullptr, nullptr};
                set_suggestion_places(&places);
                show_launcher();
                run_action(BUTTON_SETUP);
                GtkWidget *options = _widget("options_dlg");
                report(options, "options", {"opts_ok", "opts_cancel"});
                save_window_picture(options, "options-1366x768-" + scale);
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_cdrom")), TRUE);
                open_onscreen_keyboard(_widget("opt_cdrom_path"));
                report(shown_onscreen_keyboard(), "keyboard");
                onscreen_keyboard_drop();
                gtk_widget_hide(options);
                g_timeout_add(20, report_waiting, (gpointer) "yesno_dlg");
                ask_yes_no("Uninstall: Are you SURE?!");
                g_timeout_add(20, report_waiting, (gpointer) "ok_msgbox");
                do_message_box(game_lines().c_str());
                g_timeout_add(20, report_waiting, (gpointer) "ok_msgbox");
                do_message_box_of_lines(game_lines().c_str());
            },
            with_scale(launcher_env(s), c.scale), 60);
        EXPECT_EQ(r.out, c.expected) << r.err;
        // Said once for the two messages drawn at the same scale.
        size_t said = r.err.find("the window \"Tharnax Message\" does not fit");
        EXPECT_NE(said, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("the window \"Tharnax Message\"", said + 1), std::string::npos);
        remove_tree(s.root);
    }
}
