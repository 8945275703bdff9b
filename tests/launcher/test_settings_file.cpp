// The settings file never keeps the launcher from starting: a damaged one is
// kept aside and the launcher starts afresh; where none can be read or
// created, the defaults are held in memory and nothing is saved. Each
// scenario runs the launcher's start-up in a child, shows its window, has a
// timer read and dismiss every message, and ends with Play.
#include "app/startup.h"
#include "app/actions.h"
#include "look/dialogs.h"
#include "core/game_location.h"
#include "system/settings_file.h"
#include "look/widgets.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// In the child: start-up as main() does it, up to the window and its notice.
void start_with_window()
{
    start_launcher_in_child();
    determine_tharnax_path();
    answer_dialogs();
    gtk_widget_show(_widget("MainWindow"));
    show_settings_notice();
}

// The message that says where a damaged settings file was kept.
std::string kept_message(const std::string &kept_path)
{
    return "message: Your launcher settings could not be read and have been set back to their "
           "defaults.\nThe old settings file is now\n" +
           kept_path + "\n";
}

// The child's output from its first message on: the library says on standard
// output when it finds a preference directory it cannot write.
std::string messages(const std::string &out)
{
    size_t first = out.find("message: ");
    return first == std::string::npos ? "" : out.substr(first);
}

bool is_directory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ".damaged", then ".damaged.1" and on: count names in all.
std::vector<std::string> numbered_copies(int count)
{
    std::vector<std::string> endings;
    for (int i = 0; i < count; i++)
        endings.push_back(i == 0 ? ".damaged" : ".damaged." + std::to_string(i));
    return endings;
}

// Set in a child: the launcher's look at a copy's name comes too early and
// finds it free, as it would just before another launcher recovering the
// same damaged file puts its copy there.
bool copy_names_look_free;

} // namespace

extern "C" int lstat(const char *__restrict path, struct stat *__restrict info) noexcept
{
    size_t length = strlen(path);
    if (copy_names_look_free && length > 8 && strcmp(path + length - 8, ".damaged") == 0) {
        errno = ENOENT;
        return -1;
    }
    return fstatat(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW);
}

TEST(SettingsFile, DamagedFileIsKeptAndTheLauncherStartsAfresh)
{
    const std::string kDirectory = "<a directory>";
    struct Case {
        const char *what;
        std::string content;              // the damaged file's bytes
        std::vector<std::string> earlier; // copies kept before, by their endings
        std::string kept_as;              // the ending of the new copy's name
    } cases[] = {
        {"a line without \"=\"", "[tharnax]\nnosound=y\nwindowed\n", {}, ".damaged"},
        {"a key before the section", "nosound=y\n[tharnax]\n", {}, ".damaged"},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 17), {}, ".damaged"},
        {"a directory", kDirectory, {}, ".damaged"},
        {"earlier copies stay as they are", "windowed\n", {".damaged", ".damaged.1"}, ".damaged.2"},
        {"a thousand earlier copies", "windowed\n", numbered_copies(1000), ".damaged.1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        if (c.content == kDirectory) {
            mkdir(s.settings.c_str(), 0755);
            write_file(s.settings + "/inside", "kept");
        } else {
            write_file(s.settings, c.content);
        }
        for (const std::string &ending : c.earlier)
            write_file(s.settings + ending, "earlier " + ending);
        ChildResult r = run_in_child(
            [] {
                start_with_window();
                run_action(0);
            },
            launcher_env(s));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, kept_message(s.settings + c.kept_as)) << r.err;
        if (c.content == kDirectory)
            EXPECT_EQ(read_file(s.settings + c.kept_as + "/inside"), "kept");
        else
            EXPECT_EQ(read_file(s.settings + c.kept_as), c.content);
        for (const std::string &ending : c.earlier)
            EXPECT_EQ(read_file(s.settings + ending), "earlier " + ending);
        // A fresh, empty file, as on a first run; the game starts with the defaults.
        EXPECT_TRUE(file_exists(s.settings) && !is_directory(s.settings));
        EXPECT_EQ(read_file(s.settings), "");
        EXPECT_EQ(wait_for_file(s.log), "<--rend_glide> \n");
        remove_tree(s.root);
    }
}

// Two launchers recover the same damaged file at once: the copy the other
// one kept is never replaced by this one's (nor by the empty file it starts
// afresh with).
TEST(SettingsFile, ACopyAnotherLauncherKeptIsNeverReplaced)
{
    LauncherSandbox s = make_launcher_sandbox();
    write_file(s.settings, "windowed\n");
    write_file(s.settings + ".damaged", "the other launcher's copy");
    ChildResult r = run_in_child(
        [] {
            copy_names_look_free = true;
            start_with_window();
            run_action(0);
        },
        launcher_env(s));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kept_message(s.settings + ".damaged.1")) << r.err;
    EXPECT_EQ(read_file(s.settings + ".damaged"), "the other launcher's copy");
    EXPECT_EQ(read_file(s.settings + ".damaged.1"), "windowed\n");
    remove_tree(s.root);
}

// A pipe or a device at the settings file's name is no settings file: the
// launcher neither waits on it nor reads it without end, and runs on its
// defaults, held in memory.
TEST(SettingsFile, ANameThatIsNoFileIsNeverWaitedOn)
{
    struct Case {
        const char *what;
        void (*prepare)(const LauncherSandbox &);
    } cases[] = {
        {"a pipe", [](const LauncherSandbox &s) { mkfifo(s.settings.c_str(), 0644); }},
        {"a link to an endless device",
         [](const LauncherSandbox &s) { ASSERT_EQ(symlink("/dev/zero", s.settings.c_str()), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        c.prepare(s);
        const std::vector<std::string> before = names_in(s.prefs);
        ChildResult r = run_in_child(
            [] {
                start_with_window();
                run_action(0);
            },
            launcher_env(s), 10);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(messages(r.out), "message: Your launcher settings cannot be saved to\n" +
                                       s.settings +
                                       "\nThe launcher starts with its default settings.\n")
            << r.err;
        EXPECT_NE(r.err.find("INI: cannot read " + s.settings + ": Not a regular file\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(wait_for_file(s.log), "<--rend_glide> \n");
        std::vector<std::string> after = names_in(s.prefs);
        std::erase(after, "last-run.log");
        EXPECT_EQ(after, before) << "nothing is created, moved or removed";
        remove_tree(s.root);
    }
}

TEST(SettingsFile, WithoutAUsableFileTheDefaultsAreHeldInMemory)
{
    const std::string kCannotSave = "message: Your launcher settings cannot be saved to\n%s\nThe "
                                    "launcher starts with its default settings.\n";
    struct Case {
        const char *what;
        void (*prepare)(const LauncherSandbox &);
        std::string told; // %s: the settings file's path
    } cases[] = {
        {"a read-only preference directory",
         [](const LauncherSandbox &s) { chmod(s.prefs.c_str(), 0500); }, kCannotSave},
        {"a dangling link into a missing directory",
         [](const LauncherSandbox &s) {
             if (symlink((s.root + "/gone/.tharnaxlaunch").c_str(), s.settings.c_str()) != 0)
                 ADD_FAILURE() << "cannot link " << s.settings;
         },
         kCannotSave},
        {"a file the player may not read",
         [](const LauncherSandbox &s) { write_file(s.settings, "[tharnax]\nnosound=y\n", 0200); },
         kCannotSave},
        {"a damaged file that cannot be moved aside",
         [](const LauncherSandbox &s) {
             write_file(s.settings, "windowed\n");
             chmod(s.prefs.c_str(), 0500);
         },
         "message: Your launcher settings could not be read, and the damaged file cannot be "
         "moved out of the way:\n%s\nThe launcher starts with its default settings and cannot "
         "save them.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LauncherSandbox s = make_launcher_sandbox();
        give_sandbox_away(s);
        c.prepare(s);
        const std::vector<std::string> before = names_in(s.prefs);
        const std::string bytes = read_file(s.settings);
        ChildResult r = run_in_child(
            [] {
                if (!become_sandbox_owner())
                    return;
                start_with_window();
                // The player turns the sound off and confirms: it cannot be
                // saved, but Play uses it.
                run_action(1);
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget("opt_nosound")), TRUE);
                gtk_button_clicked(GTK_BUTTON(_widget("opts_ok")));
                run_action(0);
            },
            launcher_env(s));
        EXPECT_EQ(r.exit_code, 0);
        char told[8192];
        snprintf(told, sizeof told, c.told.c_str(), s.settings.c_str());
        EXPECT_EQ(messages(r.out), std::string(told) +
                                       "message: Your settings could not be saved to\n" +
                                       s.settings + "\n")
            << r.err;
        EXPECT_EQ(wait_for_file(s.log), "<--nosound> <--rend_glide> \n");
        // Play's log of the game's output is written wherever it can be.
        std::vector<std::string> after = names_in(s.prefs);
        std::erase(after, "last-run.log");
        EXPECT_EQ(after, before) << "nothing is created, moved or removed";
        EXPECT_EQ(read_file(s.settings), bytes);
        chmod(s.prefs.c_str(), 0700);
        remove_tree(s.root);
    }
}
