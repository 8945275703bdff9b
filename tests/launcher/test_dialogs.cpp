// The message box and the yes/no question, driven in-process: a timer plays
// the player while the dialog waits. Each test runs in a child process with
// its own X connection.
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// How the player ends a wait: a button, or the window manager's close.
enum Answer { PRESS_OK, PRESS_YES, PRESS_NO, CLOSE_WINDOW };

// Maps an answer to the dialog it belongs to: OK to the message box, Yes and No to the question;
// closing gives null, since either dialog can be closed, and the caller then uses close_target.
const char *window_of(Answer answer)
{
    return answer == PRESS_OK ? "ok_msgbox" : answer == CLOSE_WINDOW ? nullptr : "yesno_dlg";
}

// Names the dialog that a CLOSE_WINDOW answer acts on; the tests set it before queuing such an
// answer.
const char *close_target = "ok_msgbox";

// Runs from the timer while the dialog's own wait is in progress, so what it prints is the dialog
// as the player sees it; returning FALSE removes the timeout, so each queued answer fires once.
gboolean answer_later(gpointer data)
{
    Answer answer = (Answer)GPOINTER_TO_INT(data);
    // What the player sees while the dialog waits.
    const char *window = window_of(answer) ? window_of(answer) : close_target;
    GtkWidget *dialog = _widget(window);
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    printf("shown=%d focus=%s label=%s\n", GTK_WIDGET_VISIBLE(dialog) ? 1 : 0,
           focus ? gtk_widget_get_name(focus) : "none",
           gtk_label_get_text(GTK_LABEL(
               _widget(g_str_equal(window, "ok_msgbox") ? "ok_msgbox_label" : "yesno_label"))));
    switch (answer) {
    case PRESS_OK: gtk_button_clicked(GTK_BUTTON(_widget("ok_msgbox_button"))); break;
    case PRESS_YES: gtk_button_clicked(GTK_BUTTON(_widget("yesno_yes_button"))); break;
    case PRESS_NO: gtk_button_clicked(GTK_BUTTON(_widget("yesno_no_button"))); break;
    // Stands in for the window manager's close button rather than any button of the dialog.
    case CLOSE_WINDOW: send_delete_event(dialog); break;
    }
    return FALSE;
}

void answer_after(int ms, Answer answer)
{
    // The answer travels inside the pointer itself, so the timer owns no memory.
    g_timeout_add(ms, answer_later, GINT_TO_POINTER(answer));
}

// Holds the message box and its button but no ok_msgbox_label, so the box is found while its label
// is not.
const std::string kReducedInterface =
    "<?xml version=\"1.0\"?>\n<glade-interface>\n"
    "<widget class=\"GtkWindow\" id=\"ok_msgbox\"><property name=\"visible\">False</property>"
    "<child><widget class=\"GtkButton\" id=\"ok_msgbox_button\"/></child></widget>\n"
    "</glade-interface>\n";

} // namespace

TEST(MessageBox, OkAndCloseEndTheWaitAndTheBoxComesBack)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            start_launcher_in_child();
            GtkWidget *box = _widget("ok_msgbox");
            // Queued before the call, because do_message_box does not return until the box is
            // answered; the 50 ms gives the box time to show first.
            answer_after(50, PRESS_OK);
            do_message_box("First message");
            settle(); // back in the main loop, where a box answered goes
            printf("after ok: visible=%d\n", GTK_WIDGET_VISIBLE(box) ? 1 : 0);
            close_target = "ok_msgbox";
            answer_after(50, CLOSE_WINDOW);
            do_message_box("Second message");
            settle();
            printf("after close: visible=%d\n", GTK_WIDGET_VISIBLE(box) ? 1 : 0);
            answer_after(50, PRESS_OK);
            do_message_box("Third message");
            printf("done\n");
        },
        launcher_env(s));
    // Each "shown" line comes before its "after" line: the box was visible with focus on OK during
    // the wait and hidden after both OK and close, and the third message shows it comes back after
    // a close.
    EXPECT_EQ(r.out, "shown=1 focus=ok_msgbox_button label=First message\n"
                     "after ok: visible=0\n"
                     "shown=1 focus=ok_msgbox_button label=Second message\n"
                     "after close: visible=0\n"
                     "shown=1 focus=ok_msgbox_button label=Third message\n"
                     "done\n")
        << r.err;
    remove_tree(s.root);
}

TEST(YesNo, AnswersAndFocusOnNo)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            start_launcher_in_child();
            close_target = "yesno_dlg";
            // Yes comes after a close to show that a close leaves nothing behind; every wait must
            // still open with the focus on No.
            for (Answer answer : {PRESS_YES, PRESS_NO, CLOSE_WINDOW, PRESS_YES}) {
                answer_after(50, answer);
                int result = ask_yes_no("Sure?");
                settle();
                printf("answer=%d visible=%d\n", result,
                       GTK_WIDGET_VISIBLE(_widget("yesno_dlg")) ? 1 : 0);
            }
        },
        launcher_env(s));
    const std::string shown = "shown=1 focus=yesno_no_button label=Sure?\n";
    // Yes gives 1; No and a close both give 0.
    EXPECT_EQ(r.out, shown + "answer=1 visible=0\n" + shown + "answer=0 visible=0\n" + shown +
                         "answer=0 visible=0\n" + shown + "answer=1 visible=0\n")
        << r.err;
    remove_tree(s.root);
}

TEST(MessageBox, IncompleteInterfaces)
{
    LauncherSandbox s = make_launcher_sandbox();
    // Without "ok_msgbox" the message goes to the warning log at once.
    std::string data = s.root + "/data";
    // The interface written here replaces the launcher's own through the data directory passed to
    // launcher_env, and it has no ok_msgbox.
    mkdir(data.c_str(), 0755);
    write_file(data + "/tharnaxlaunch.glade",
               "<?xml version=\"1.0\"?>\n<glade-interface>\n"
               "<widget class=\"GtkWindow\" id=\"other\"/>\n</glade-interface>\n");
    ChildResult r = run_in_child(
        [] {
            start_launcher_in_child();
            do_message_box("Lost in the log");
            printf("returned\n");
        },
        launcher_env(s, data));
    EXPECT_EQ(r.out, "returned\n");
    // The message goes to GLib's warning log, which writes it to standard error.
    EXPECT_NE(r.err.find("WARNING **: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MESSAGE BOX NOT READY. HERE'S THE MESSAGE:\n   \"Lost in the log\"\n"),
              std::string::npos)
        << r.err;

    // With the box but without its label, the first message ends the launcher.
    write_file(data + "/tharnaxlaunch.glade", kReducedInterface);
    r = run_in_child(
        [] {
            start_launcher_in_child();
            do_message_box("Never shown");
            printf("returned\n");
        },
        launcher_env(s, data));
    // Exit code 99 with nothing on standard output means the launcher ended inside do_message_box,
    // before "returned" could be printed.
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Widget [ok_msgbox_label] not found!\n"), std::string::npos) << r.err;
    remove_tree(s.root);
}
