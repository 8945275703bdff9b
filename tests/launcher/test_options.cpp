// The options dialog with the real interface description: settings files in,
// the game command line, the in-memory settings and the file after OK out;
// the fields' sensitivity; OK and Cancel; and the shell words of the command.
#include "launcher.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char *const kKeys[] = {
    "execmode",    "renderer",       "dedicatedcfg",   "cdpath",   "gspyfilepath", "gllibrarypath",
    "framecap",    "rocknrideport",  "deadzoneval",    "nosound",  "nointro",      "nocdrom",
    "nomousegrab", "rocknride",      "cdrom",          "deadzone", "gspyfile",     "gllibrary",
    "windowed",    "nomultitexture", "nopackedpixels", "glfog"};

const std::map<std::string, std::string> kDefaults = {{"execmode", "game"},
                                                      {"renderer", "glide"},
                                                      {"dedicatedcfg", "Dedicated.cfg"},
                                                      {"cdpath", ""},
                                                      {"gspyfilepath", "gamespy.cfg"},
                                                      {"gllibrarypath", "/usr/lib/libGL.so"},
                                                      {"framecap", "30"},
                                                      {"rocknrideport", "0"},
                                                      {"deadzoneval", "0.0"},
                                                      {"nosound", "n"},
                                                      {"nointro", "n"},
                                                      {"nocdrom", "n"},
                                                      {"nomousegrab", "n"},
                                                      {"rocknride", "n"},
                                                      {"cdrom", "n"},
                                                      {"deadzone", "n"},
                                                      {"gspyfile", "n"},
                                                      {"gllibrary", "n"},
                                                      {"windowed", "n"},
                                                      {"nomultitexture", "n"},
                                                      {"nopackedpixels", "n"},
                                                      {"glfog", "n"}};

// "key=value\n" for every setting key, as a file handle holds them.
std::string keys_of(IniFile *file)
{
    std::string text;
    for (const char *key : kKeys) {
        const char *value = vorn_getinistring(file, "tharnax", key);
        text += std::string(key) + "=" + (value ? value : "<none>") + "\n";
    }
    return text;
}

std::string keys_of(const std::map<std::string, std::string> &values)
{
    std::string text;
    for (const char *key : kKeys)
        text += std::string(key) + "=" + values.at(key) + "\n";
    return text;
}

std::string settings_file(const std::map<std::string, std::string> &values)
{
    std::string text = "[tharnax]\n";
    for (const auto &[key, value] : values)
        text += key + "=" + value + "\n";
    return text;
}

// In the child: the launcher started, the game located and the options loaded.
void start_with_options()
{
    start_launcher_in_child();
    determine_tharnax_path();
    load_options();
}

void click(const char *name)
{
    gtk_button_clicked(GTK_BUTTON(_widget(name)));
}

gboolean dismiss_message(gpointer)
{
    printf("message: %s\n", gtk_label_get_text(GTK_LABEL(_widget("ok_msgbox_label"))));
    click("ok_msgbox_button");
    return FALSE;
}

} // namespace

TEST(Options, SettingsFilesToCommandLineAndBack)
{
    // Every switch on, with values of their own: stored and passed on alike.
    const std::map<std::string, std::string> kEverythingOn = {
        {"renderer", "opengl"},     {"nosound", "y"},
        {"nointro", "y"},           {"nocdrom", "y"},
        {"nomousegrab", "y"},       {"rocknride", "y"},
        {"rocknrideport", "27910"}, {"cdrom", "y"},
        {"cdpath", "/mnt/cdrom"},   {"deadzone", "y"},
        {"deadzoneval", "2.5"},     {"gspyfile", "y"},
        {"gllibrary", "y"},         {"gllibrarypath", "/usr/lib/libGL.so.1"},
        {"windowed", "y"},          {"nomultitexture", "y"},
        {"nopackedpixels", "y"},    {"glfog", "y"}};
    struct Case {
        const char *what;
        std::map<std::string, std::string> file; // the settings file before
        std::string options;                     // launch_command after the game's path
        std::map<std::string, std::string> keys; // what differs from the defaults afterwards
    } cases[] = {
        {"empty file", {}, " --rend_glide", {}},
        {"dedicated",
         {{"execmode", "dedicated"}},
         " --dedicated Dedicated.cfg --framecap 30",
         {{"execmode", "dedicated"}}},
        {"OpenGL with windowed and fog",
         {{"renderer", "opengl"}, {"windowed", "y"}, {"glfog", "y"}},
         " --rend_opengl --windowed --glfog",
         {{"renderer", "opengl"}, {"windowed", "y"}, {"glfog", "y"}}},
        {"Glide ignores the OpenGL switches but keeps them",
         {{"windowed", "y"}, {"glfog", "y"}},
         " --rend_glide",
         {{"windowed", "y"}, {"glfog", "y"}}},
        {"dedicated stores the library but does not pass it",
         {{"execmode", "dedicated"}, {"gllibrary", "y"}, {"gllibrarypath", "/opt/gl.so"}},
         " --dedicated Dedicated.cfg --framecap 30",
         {{"execmode", "dedicated"}, {"gllibrary", "y"}, {"gllibrarypath", "/opt/gl.so"}}},
        {"switches of both modes follow the frame cap",
         {{"execmode", "dedicated"}, {"nosound", "y"}, {"rocknride", "y"}, {"framecap", "60"}},
         " --dedicated Dedicated.cfg --framecap 60 --nosound --rocknride 0",
         {{"execmode", "dedicated"}, {"nosound", "y"}, {"rocknride", "y"}, {"framecap", "60"}}},
        {"trailing blanks are trimmed, other spellings are off",
         {{"nosound", "y  "}, {"nointro", "Y"}, {"nocdrom", "yes"}, {"glfog", " y"}},
         " --nosound --rend_glide",
         {{"nosound", "y"}}},
        {"truncated frame cap, one-decimal dead zone",
         {{"execmode", "dedicated"},
          {"framecap", "29.9"},
          {"deadzone", "y"},
          {"deadzoneval", "1.5"}},
         " --dedicated Dedicated.cfg --framecap 29 --deadzone0 1.5",
         {{"execmode", "dedicated"},
          {"framecap", "29"},
          {"deadzone", "y"},
          {"deadzoneval", "1.5"}}},
        {"an empty CD-ROM path is still one word",
         {{"cdrom", "y"}},
         " --cdrom '' --rend_glide",
         {{"cdrom", "y"}}},
        {"a value switched off keeps its old value",
         {{"cdrom", "n"}, {"cdpath", "/mnt/old"}},
         " --rend_glide",
         {{"cdpath", "/mnt/old"}}},
        {"everything on, in order", kEverythingOn,
         " --nosound --nocdrom --nomousegrab --nointro --rocknride 27910 --cdrom /mnt/cdrom "
         "--deadzone0 2.5 --gspyfile gamespy.cfg --rend_opengl --gllibrary /usr/lib/libGL.so.1 "
         "--windowed --glfog --nomultitexture --nopackedpixels",
         kEverythingOn},
        {"a command line too long for its buffer is not cut",
         {{"execmode", "dedicated"}, {"dedicatedcfg", std::string(1500, 'c')}},
         "<too long>",
         {{"execmode", "dedicated"}, {"dedicatedcfg", std::string(1023, 'c')}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        if (!c.file.empty())
            write_file(s.settings, settings_file(c.file));
        const std::string before = read_file(s.settings);
        ChildResult r = run_in_child(
            [] {
                start_with_options();
                printf("%s\n", launch_command[0] ? launch_command : "<too long>");
                printf("%s", keys_of(ini_file).c_str());
                click("opts_ok");
            },
            launcher_env(s));
        std::map<std::string, std::string> keys = kDefaults;
        for (const auto &[key, value] : c.keys)
            keys[key] = value;
        std::string command =
            c.options == "<too long>" ? c.options : s.bin + "/tharnax" + c.options;
        EXPECT_EQ(r.out, command + "\n" + keys_of(keys)) << r.err;

        // The file on disk: unchanged by loading, and after OK the same keys.
        EXPECT_EQ(before, c.file.empty() ? "" : settings_file(c.file));
        IniFile *saved = vorn_openinifile(s.settings.c_str());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(keys_of(saved), keys_of(keys));
        vorn_closeinifile(saved);
        remove_tree(s.root);
    }
}

TEST(Options, FirstOkWritesEveryKeyInLoadingOrder)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            start_with_options();
            struct stat st;
            std::string path = std::string(vorn_getprefpath()) + "/.tharnaxlaunch";
            printf("before OK: %lld bytes\n",
                   stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1LL);
            click("opts_ok");
        },
        launcher_env(s));
    EXPECT_EQ(read_file(s.settings),
              "[tharnax]\nexecmode=game \nrenderer=glide \n"
              "dedicatedcfg=Dedicated.cfg \ncdpath= \n"
              "gspyfilepath=gamespy.cfg \ngllibrarypath=/usr/lib/libGL.so \n"
              "framecap=30 \nrocknrideport=0 \ndeadzoneval=0.0 \nnosound=n \n"
              "nointro=n \nnocdrom=n \nnomousegrab=n \nrocknride=n \n"
              "cdrom=n \ndeadzone=n \ngspyfile=n \ngllibrary=n \n"
              "windowed=n \nnomultitexture=n \nnopackedpixels=n \nglfog=n \n")
        << r.err;
    EXPECT_EQ(r.out, "before OK: 0 bytes\n");
    remove_tree(s.root);
}

TEST(Options, PairValueThatIsNeitherTakesTheDefaultAndOkStoresIt)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\nexecmode=Game\nrenderer=OpenGL\n");
    ChildResult r = run_in_child(
        [] {
            start_launcher_in_child();
            determine_tharnax_path();
            g_timeout_add(50, dismiss_message, nullptr); // there should be nothing to dismiss
            load_options();
            printf("game=%d glide=%d %s\n", get_toggle_state("opt_game"),
                   get_toggle_state("opt_glide"), launch_command);
            click("opts_ok");
        },
        launcher_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "game=1 glide=1 " + s.bin + "/tharnax --rend_glide\n");
    EXPECT_NE(r.err.find("tharnaxlaunch: the setting execmode=Game is neither \"game\" nor "
                         "\"dedicated\"; using \"game\"\n"
                         "tharnaxlaunch: the setting renderer=OpenGL is neither \"glide\" nor "
                         "\"opengl\"; using \"glide\"\n"),
              std::string::npos)
        << r.err;
    std::string saved = read_file(s.settings);
    EXPECT_NE(saved.find("execmode=game \n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("renderer=glide \n"), std::string::npos) << saved;
    remove_tree(s.root);
}

// The sensitivity of the fields, written as one letter per widget: S for
// sensitive, - for not.
namespace
{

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

void activate(const char *name, gboolean on = TRUE)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget(name)), on);
}

} // namespace

TEST(Options, SensitivityFollowsModeRendererAndSwitches)
{
    LauncherSandbox s = make_launcher_sandbox();
    ChildResult r = run_in_child(
        [] {
            start_with_options();
            print_sensitivity("loaded");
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
        },
        launcher_env(s));
    const std::string glide = "Specify path to libGlide.so:", gl = "Specify path to libGL.so:";
    EXPECT_EQ(r.out,
              // dedicated block | game, renderer | OpenGL-only | value fields | library path
              "loaded       ---SSSS--------- " + glide + "\n" + "dedicated    SSS------------- " +
                  glide + "\n" +
                  // back to the game: the whole renderer block, whatever the renderer
                  "game         ---SSSSSSSS----S " + glide + "\n" +
                  "opengl       ---SSSSSSSS----S " + gl + "\n" + "glide        ---SSSS--------S " +
                  glide + "\n" + "switches on  ---SSSS----SSSSS " + glide + "\n" +
                  "cdrom off    ---SSSS----S-SSS " + glide + "\n")
        << r.err;
    remove_tree(s.root);
}

TEST(Options, OkSavesCancelDiscards)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\nnosound=y\n");
    ChildResult r = run_in_child(
        [] {
            start_with_options();
            gtk_widget_show(_widget("options_dlg"));
            const std::string opened = launch_command;
            // Cancel: nothing reaches the file or the command line...
            activate("opt_nosound", FALSE);
            activate("opt_windowed");
            click("opts_cancel");
            printf("cancel: visible=%d same-command=%d nosound-widget=%d\n",
                   GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0, opened == launch_command,
                   get_toggle_state("opt_nosound"));
            // ...and the next opening shows the file again.
            load_options();
            printf("reopened: nosound=%d %s\n", get_toggle_state("opt_nosound"), launch_command);
            // OK: the file and the command line change.
            activate("opt_nointro");
            click("opts_ok");
            printf("ok: %s\n", launch_command);
            load_options();
            printf("reopened: nointro=%d\n", get_toggle_state("opt_nointro"));
        },
        launcher_env(s));
    std::string game = s.bin + "/tharnax";
    EXPECT_EQ(r.out, "cancel: visible=0 same-command=1 nosound-widget=0\n"
                     "reopened: nosound=1 " +
                         game + " --nosound --rend_glide\nok: " + game +
                         " --nosound --nointro --rend_glide\nreopened: nointro=1\n")
        << r.err;
    std::string saved = read_file(s.settings);
    EXPECT_NE(saved.find("nosound=y \n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("nointro=y \n"), std::string::npos) << saved;
    remove_tree(s.root);
}

TEST(Options, FailedSaveSaysSoAndKeepsTheOldFile)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "[tharnax]\nnosound=y\n");
    // A settings file the player may read but not write. Root may write
    // anywhere, so then the launcher runs as "nobody".
    struct passwd *nobody = getpwnam("nobody");
    bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_NE(nobody, nullptr);
        chmod(s.root.c_str(), 0755);
        nftw(
            s.root.c_str(),
            [](const char *path, const struct stat *, int, struct FTW *) {
                struct passwd *pw = getpwnam("nobody");
                return lchown(path, pw->pw_uid, pw->pw_gid);
            },
            16, FTW_PHYS);
    }
    ChildResult r = run_in_child(
        [&] {
            if (as_root && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
                return;
            start_with_options();
            chmod((std::string(vorn_getprefpath()) + "/.tharnaxlaunch").c_str(), 0444);
            activate("opt_nosound", FALSE);
            g_timeout_add(50, dismiss_message, nullptr);
            click("opts_ok");
            printf("visible=%d nosound=%s\n", GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0,
                   vorn_getinistring(ini_file, "tharnax", "nosound"));
        },
        launcher_env(s));
    EXPECT_EQ(r.out, "message: Your settings could not be saved to\n" + s.settings +
                         "\nvisible=0 nosound=y\n")
        << r.err;
    EXPECT_EQ(read_file(s.settings), "[tharnax]\nnosound=y\n");
    remove_tree(s.root);
}

TEST(Options, OkWithATextTheFileCannotHoldNamesTheFieldAndSavesNothing)
{
    LauncherSandbox s = make_launcher_sandbox();
    const std::string old_text = "[tharnax]\ncdrom=y\ngspyfile=y\ngllibrary=y\n";
    write_file(s.settings, old_text);
    ChildResult r = run_in_child(
        [] {
            start_with_options();
            gtk_widget_show(_widget("options_dlg"));
            const std::string opened = launch_command;
            // a mode change is dropped with the rest
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_dedicated")), TRUE);
            for (const char *field : {"opt_dedicated_config", "opt_cdrom_path", "opt_gspyfile_path",
                                      "opt_gllibrary_path"}) {
                const std::string typed = get_entry_text(field);
                gtk_entry_set_text(GTK_ENTRY(_widget(field)), (typed + "\nsecond line").c_str());
                g_timeout_add(50, dismiss_message, nullptr);
                click("opts_ok");
                printf("visible=%d same-command=%d dedicated=%d in-memory=%s\n",
                       GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0, opened == launch_command,
                       launch_dedicated_server,
                       vorn_getinistring(ini_file, "tharnax", "nosound") ? "changed"
                                                                         : "as on disk");
                gtk_entry_set_text(GTK_ENTRY(_widget(field)), typed.c_str());
            }
            // corrected, the same OK saves
            click("opts_ok");
            printf("visible=%d\n", GTK_WIDGET_VISIBLE(_widget("options_dlg")) ? 1 : 0);
        },
        launcher_env(s));
    std::string after_each;
    for (const char *label :
         {"Configuration file", "CD-ROM path", "GameSpy file", "Specify path to libGlide.so"})
        after_each += std::string("message: Nothing was saved: the text in \"") + label +
                      "\" cannot be stored.\nIt may not hold a line break, end in a space or "
                      "tab, or be longer than 1023 characters.\n"
                      "visible=1 same-command=1 dedicated=0 in-memory=as on disk\n";
    EXPECT_EQ(r.out, after_each + "visible=0\n") << r.err;
    EXPECT_NE(read_file(s.settings).find("cdpath= \n"), std::string::npos);
    remove_tree(s.root);
}

TEST(Options, TextsReachTheGameAsTheyWereTyped)
{
    LauncherSandbox s = make_launcher_sandbox(false);
    std::string game_dir = s.root + "/my games";
    mkdir(game_dir.c_str(), 0755);
    write_recording_stub(game_dir + "/tharnax", s.log);
    std::string cdrom = "/mnt/it's here; touch " + s.root + "/owned";
    write_file(s.settings, "[tharnax]\ncdrom=y\ncdpath=" + cdrom + "\ndeadzone=y\n");
    EnvChanges env = launcher_env(s);
    env.push_back("PATH=" + game_dir + ":/usr/bin:/bin");
    ChildResult r = run_in_child(
        [] {
            start_with_options();
            printf("%s\n", launch_command);
        },
        env);
    EXPECT_EQ(r.out, "'" + game_dir + "/tharnax' --cdrom '/mnt/it'\\''s here; touch " + s.root +
                         "/owned' --deadzone0 0.0 --rend_glide\n")
        << r.err;
    ChildResult shell = run_program({"sh", "-c", r.out});
    EXPECT_EQ(shell.exit_code, 0);
    EXPECT_EQ(read_file(s.log), "<--cdrom> <" + cdrom + "> <--deadzone0> <0.0> <--rend_glide> \n");
    EXPECT_FALSE(file_exists(s.root + "/owned")) << "nothing else may run";
    remove_tree(s.root);
}
