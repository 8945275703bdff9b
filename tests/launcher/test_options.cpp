// The options dialog with the real interface description: it shows the
// settings in use and reads them back; which fields can be changed; OK,
// Cancel and closing; texts the file cannot hold, and texts that are not
// UTF-8. The settings and command lines themselves are tested without a
// display (test_launch_settings.cpp).
#include "system/settings_file.h"
#include "app/startup.h"
#include "app/actions.h"
#include "look/dialogs.h"
#include "core/game_location.h"
#include "options/options.h"
#include "look/widgets.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// "key=value\n" for every setting, as the open settings file holds them.
std::string stored_keys()
{
    std::string text;
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++) {
        const char *key = launch_setting_table[i].key;
        const char *value = vorn_getinistring(ini_file, "tharnax", key);
        text += std::string(key) + "=" + (value ? value : "<none>") + "\n";
    }
    return text;
}

// The command line of the settings in use.
std::string command_in_use()
{
    char command[LAUNCH_COMMAND_SIZE];
    std::string game = std::string(game_dir) + game_exe_name;
    return build_launch_command(current_settings(), game.c_str(), command, sizeof command)
               ? command
               : "<too long>";
}

// In the child: the launcher's start-up, the player reading and dismissing
// every message, and the options dialog open.
void start_with_dialog()
{
    start_launcher_in_child();
    determine_tharnax_path();
    answer_dialogs();
    open_options_dialog();
}

void click(const char *name)
{
    gtk_button_clicked(GTK_BUTTON(_widget(name)));
}

void activate(const char *name, gboolean on = TRUE)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget(name)), on);
}

int is_active(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_widget(name)));
}

// Whether the dialog shows once the launcher is back in its main loop,
// where a closed dialog is hidden.
int dialog_shown()
{
    settle();
    return GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0;
}

// The sensitivity of the fields, one letter per widget: S for sensitive, -
// for not.
const char *const kWatched[] = {
    "opts_dedicated_block", "opt_dedicated_config", "opt_framecap",
    "opts_game_block",      "opts_renderer_block",  "opt_glide",
    "opt_gllibrary",        "opt_windowed",         "opt_glfog",
    "opt_nomultitexture",   "opt_nopackedpixels",   "opt_rocknride_port",
    "opt_cdrom_path",       "opt_deadzone_value",   "opt_gspyfile_path",
    "opt_gllibrary_path"};

void print_sensitivity(const char *when)
{
    std::string marks;
    for (const char *name : kWatched)
        marks += gtk_widget_get_sensitive(_widget(name)) ? 'S' : '-';
    gchar *label = nullptr;
    g_object_get(G_OBJECT(_widget("opt_gllibrary")), "label", &label, NULL);
    printf("%-12s %s %s\n", when, marks.c_str(), label);
    g_free(label);
}

} // namespace

// Every field is usable exactly where its setting applies, whatever way the
// dialog got there: back from the server to the game, Glide keeps the
// OpenGL switches and an unused library path greyed out.
TEST(Options, SensitivityFollowsTheChoicesShown)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            start_with_dialog();
            print_sensitivity("opened");
            activate("opt_dedicated");
            print_sensitivity("dedicated");
            activate("opt_game");
            print_sensitivity("game");
            activate("opt_opengl");
            print_sensitivity("opengl");
            activate("opt_glide");
            print_sensitivity("glide");
            for (const char *name :
                 {"opt_rocknride", "opt_cdrom", "opt_deadzone", "opt_gspyfile", "opt_gllibrary"})
                activate(name);
            print_sensitivity("switches on");
            activate("opt_cdrom", FALSE);
            print_sensitivity("cdrom off");
            activate("opt_dedicated");
            print_sensitivity("dedicated");
            activate("opt_game");
            print_sensitivity("game");
        },
        launcher_env(s));
    const std::string glide = "Specify path to libGlide.so:", gl = "Specify path to libGL.so:";
    // dedicated block | game, renderer | OpenGL-only | value fields | library path
    EXPECT_EQ(r.out,
              "opened       ---SSSS--------- " + glide + "\n" + "dedicated    SSS------------- " +
                  glide + "\n" + "game         ---SSSS--------- " + glide + "\n" +
                  "opengl       ---SSSSSSSS----- " + gl + "\n" + "glide        ---SSSS--------- " +
                  glide + "\n" + "switches on  ---SSSS----SSSSS " + glide + "\n" +
                  "cdrom off    ---SSSS----S-SSS " + glide + "\n" +
                  "dedicated    SSS--------S-SS- " + glide + "\n" +
                  "game         ---SSSS----S-SSS " + glide + "\n")
        << r.err;
    remove_tree(s.root);
}

// OK without a change keeps every setting as it was, through the dialog's
// fields and back, and stores nothing new.
TEST(Options, OkWithoutAChangeKeepsEverySetting)
{
    const std::map<std::string, std::string> files[] = {
        {{"execmode", "dedicated"},
         {"framecap", "29.9"},
         {"dedicatedcfg", "My Server.cfg"},
         {"deadzone", "y"},
         {"deadzoneval", "1.5"}},
        {{"renderer", "opengl"},
         {"nosound", "y"},
         {"nointro", "y"},
         {"nocdrom", "y"},
         {"nomousegrab", "y"},
         {"rocknride", "y"},
         {"rocknrideport", "27910"},
         {"cdrom", "y"},
         {"cdpath", "/mnt/cdrom"},
         {"deadzone", "y"},
         {"deadzoneval", "0.3"},
         {"gspyfile", "y"},
         {"gllibrary", "y"},
         {"gllibrarypath", "/usr/lib/libGL.so.1"},
         {"windowed", "y"},
         {"nomultitexture", "y"},
         {"nopackedpixels", "y"},
         {"glfog", "y"}},
    };
    for (const auto &file : files) {
        LauncherSandbox s = make_launcher_sandbox();
        write_file(s.settings, ini_section_text("tharnax", file));
        ChildResult r = run_in_child(
            [] {
                start_with_dialog();
                LaunchSettings before = *current_settings();
                std::string command = command_in_use();
                settings_store(ini_file, &before); // what the file holds once stored
                std::string keys = stored_keys();
                click("opts_ok");
                printf("shown=%d same command=%d same keys=%d\n", dialog_shown(),
                       command == command_in_use(), keys == stored_keys());
                printf("%s\n", command.c_str());
            },
            launcher_env(s));
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "shown=0 same command=1 same keys=1\n")
            << r.out << r.err;
        remove_tree(s.root);
    }
}

// Only OK replaces the settings in use; Cancel and closing the window drop
// what the dialog holds, and the next opening shows the settings in use.
TEST(Options, OkReplacesTheSettingsCancelAndClosingDropTheDialogs)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\nnosound=y\n");
    ChildResult r = run_in_child(
        [] {
            start_with_dialog();
            const std::string opened = command_in_use();
            activate("opt_nosound", FALSE);
            activate("opt_windowed");
            gtk_entry_set_text(GTK_ENTRY(_widget("opt_dedicated_config")), "other.cfg");
            click("opts_cancel");
            printf("cancel: shown=%d same command=%d\n", dialog_shown(),
                   opened == command_in_use());
            open_options_dialog();
            printf("reopened: nosound=%d windowed=%d %s\n", is_active("opt_nosound"),
                   is_active("opt_windowed"), entry_text("opt_dedicated_config"));
            activate("opt_dedicated");
            send_delete_event(_widget("options_dlg"));
            printf("closed: shown=%d same command=%d\n", dialog_shown(),
                   opened == command_in_use());
            open_options_dialog();
            printf("reopened: dedicated=%d\n", is_active("opt_dedicated"));
            activate("opt_nointro");
            click("opts_ok");
            printf("ok: shown=%d %s\n", dialog_shown(), command_in_use().c_str());
            open_options_dialog();
            printf("reopened: nointro=%d\n", is_active("opt_nointro"));
        },
        launcher_env(s));
    std::string game = s.bin + "/tharnax";
    EXPECT_EQ(r.out, "cancel: shown=0 same command=1\n"
                     "reopened: nosound=1 windowed=0 Dedicated.cfg\n"
                     "closed: shown=0 same command=1\n"
                     "reopened: dedicated=0\n"
                     "ok: shown=0 " +
                         game + " --nosound --nointro --rend_glide\nreopened: nointro=1\n")
        << r.err;
    std::string saved = read_file(s.settings);
    EXPECT_NE(saved.find("nosound=y \n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("nointro=y \n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("windowed=n \n"), std::string::npos) << saved;
    remove_tree(s.root);
}

// A file that cannot be written: the player is told, the file stays as it
// was, and the choices are used until the launcher ends.
TEST(Options, FailedSaveSaysSoKeepsTheOldFileAndUsesTheChoices)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\nnosound=y\n");
    give_sandbox_away(s);
    ChildResult r = run_in_child(
        [&] {
            if (!become_sandbox_owner())
                return;
            start_with_dialog();
            chmod((std::string(vorn_getprefpath()) + "/.tharnaxlaunch").c_str(), 0444);
            activate("opt_nosound", FALSE);
            click("opts_ok");
            printf("shown=%d %s\n", dialog_shown(), command_in_use().c_str());
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "message: Your settings could not be saved to\n" + s.settings + "\nshown=0 " +
                         s.bin + "/tharnax --rend_glide\n")
        << r.err;
    EXPECT_EQ(read_file(s.settings), "[tharnax]\nnosound=y\n");
    remove_tree(s.root);
}

// A text the file cannot hold: nothing is saved or used, the dialog stays
// open, and the message names the field, and where it is greyed out, the
// choice under which it can be changed. A field the player can change now
// gets the focus.
TEST(Options, OkWithATextTheFileCannotHoldNamesTheFieldAndWhereToChangeIt)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\ncdrom=y\ngspyfile=y\ngllibrary=y\n");
    ChildResult r = run_in_child(
        [] {
            start_with_dialog();
            const std::string opened = command_in_use();
            // the mode is changed first, and dropped with the rest
            activate("opt_dedicated");
            for (const char *field : {"opt_dedicated_config", "opt_cdrom_path", "opt_gspyfile_path",
                                      "opt_gllibrary_path"}) {
                const std::string typed = entry_text(field);
                gtk_entry_set_text(GTK_ENTRY(_widget(field)), (typed + "\nsecond line").c_str());
                click("opts_ok");
                GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(_widget("options_dlg")));
                printf("shown=%d same command=%d file changed=%d focus=%s\n", dialog_shown(),
                       opened == command_in_use(), vorn_inihaschanged(ini_file),
                       focus == _widget(field) ? "field" : "elsewhere");
                gtk_entry_set_text(GTK_ENTRY(_widget(field)), typed.c_str());
            }
            // Typed under the server, greyed out under the game.
            gtk_entry_set_text(GTK_ENTRY(_widget("opt_dedicated_config")), "a\nb");
            activate("opt_game");
            click("opts_ok");
            gtk_entry_set_text(GTK_ENTRY(_widget("opt_dedicated_config")), "Dedicated.cfg");
            // corrected, the same OK saves
            click("opts_ok");
            printf("shown=%d\n", dialog_shown());
        },
        launcher_env(s));
    auto refused = [](const std::string &label, const std::string &mode) {
        return "message: Nothing was saved: the text in \"" + label +
               "\" cannot be stored.\nIt may not hold a line break, end in a space or "
               "tab, or be longer than 1023 characters." +
               (mode.empty() ? "" : "\nIt can be changed after choosing \"" + mode + "\".") + "\n";
    };
    const std::string kept = "shown=1 same command=1 file changed=0 focus=";
    EXPECT_EQ(r.out,
              refused("Configuration file", "") + kept + "field\n" + refused("CD-ROM path", "") +
                  kept + "field\n" + refused("GameSpy file", "") + kept + "field\n" +
                  refused("Specify path to libGlide.so", "Play the game") + kept + "elsewhere\n" +
                  refused("Configuration file", "Run a dedicated server") + "shown=0\n")
        << r.err;
    EXPECT_NE(read_file(s.settings).find("cdpath= \n"), std::string::npos);
    remove_tree(s.root);
}

// Texts that are not UTF-8 (a Latin-1 path): the dialog shows them with
// replacement marks, OK keeps their bytes in the file unless the player
// changed the field, and Play gives them to the game as they are.
TEST(Options, TextsThatAreNotUtf8KeepTheirBytes)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\ncdrom=y\ncdpath=/media/caf\351\ngspyfile=y\n"
                           "gspyfilepath=/media/\351t\351\n");
    ChildResult r = run_in_child(
        [] {
            start_with_dialog();
            printf("shown: %s | %s\n", entry_text("opt_cdrom_path"),
                   entry_text("opt_gspyfile_path"));
            gtk_entry_set_text(GTK_ENTRY(_widget("opt_gspyfile_path")), "/media/\xC3\xA9t\xC3\xA9");
            activate("opt_nosound");
            click("opts_ok");
            run_action(0);
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "shown: /media/caf\xEF\xBF\xBD | /media/\xEF\xBF\xBDt\xEF\xBF\xBD\n") << r.err;
    std::string saved = read_file(s.settings);
    EXPECT_NE(saved.find("cdpath=/media/caf\351 \n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("gspyfilepath=/media/\xC3\xA9t\xC3\xA9 \n"), std::string::npos) << saved;
    EXPECT_EQ(wait_for_file(s.log), "<--nosound> <--cdrom> </media/caf\351> <--gspyfile> "
                                    "</media/\xC3\xA9t\xC3\xA9> <--rend_glide> \n");
    remove_tree(s.root);
}
