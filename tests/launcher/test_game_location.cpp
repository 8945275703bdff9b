// Finding the game through PATH: each case runs in a child process, as the
// location is found once per process.
#include "app/startup.h"
#include "core/game_location.h"
#include "look/widgets.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Writes a shell script with mode 0755, so the lookup counts it as an executable game; the 0644
// file in /empty is the counterexample.
void make_game(const std::string &path)
{
    write_file(path, "#!/bin/sh\n", 0755);
}

ChildResult locate(const EnvChanges &env)
{
    // Each lookup runs in a fresh child with the given environment changes, because the location
    // is found only once per process.
    return run_in_child(
        [] {
            char *dir = determine_tharnax_path();
            // Directory, a bar, then the executable name, with no newline, so each case compares
            // the whole output exactly.
            printf("%s|%s", dir, game_exe_name);
        },
        env);
}

} // namespace

TEST(GameLocation, PathCases)
{
    std::string t = make_temp_dir();
    // dirgame/tharnax is made as a directory, so a non-file entry with the game's name sits on
    // PATH.
    for (const char *d : {"/a", "/b", "/empty", "/dirgame", "/dirgame/tharnax", "/opt", "/links"})
        mkdir((t + d).c_str(), 0755);
    make_game(t + "/a/tharnax");
    make_game(t + "/b/tharnax");
    make_game(t + "/opt/game.bin");
    write_file(t + "/empty/tharnax", "not executable", 0644);
    // The link is named tharnax but points at opt/game.bin; the case expects the target's
    // directory and name, so the link is followed.
    symlink((t + "/opt/game.bin").c_str(), (t + "/links/tharnax").c_str());

    // 5000 characters, meant to overflow the lookup's buffer so that element is skipped and /a
    // still wins.
    std::string too_long(5000, 'x');
    struct Case {
        const char *what;
        std::string path, dir, exe;
    } cases[] = {
        {"one match", t + "/a", t + "/a/", "tharnax"},
        {"the later of two matches wins", t + "/a:" + t + "/b", t + "/b/", "tharnax"},
        {"empty element at the start", ":" + t + "/a", t + "/a/", "tharnax"},
        {"empty element at the end", t + "/b:", t + "/b/", "tharnax"},
        {"trailing slash", t + "/a/", t + "/a/", "tharnax"},
        {"link to a file of another name", t + "/links", t + "/opt/", "game.bin"},
        {"a directory named tharnax is not the game", t + "/a:" + t + "/dirgame", t + "/a/",
         "tharnax"},
        {"a file that may not be executed is not the game", t + "/b:" + t + "/empty", t + "/b/",
         "tharnax"},
        {"an element too long for the buffer is skipped", t + "/a:" + too_long, t + "/a/",
         "tharnax"},
    };
    for (const Case &c : cases) {
        ChildResult r = locate({"PATH=" + c.path});
        EXPECT_EQ(r.exit_code, 0) << c.what << r.err;
        EXPECT_EQ(r.out, c.dir + "|" + c.exe) << c.what;
    }
    remove_tree(t);
}

TEST(GameLocation, NotFoundEndsWith33)
{
    std::string t = make_temp_dir();
    // Both a bare "PATH" change and a PATH naming only the empty temp directory must end the child
    // with code 33.
    for (const EnvChanges &env : {EnvChanges{"PATH"}, EnvChanges{"PATH=" + t}}) {
        ChildResult r = locate(env);
        EXPECT_EQ(r.exit_code, 33);
        // No interface yet: the message goes to the warning log.
        EXPECT_NE(r.err.find("MESSAGE BOX NOT READY. HERE'S THE MESSAGE:\n   \"Couldn't find "
                             "\"tharnax\" in your path.\n Please make sure that it is "
                             "installed.\"\n"),
                  std::string::npos)
            << r.err;
    }
    remove_tree(t);
}

TEST(GameLocation, SecondCallDoesNotSearchAgain)
{
    std::string t = make_temp_dir();
    mkdir((t + "/a").c_str(), 0755);
    make_game(t + "/a/tharnax");
    ChildResult r = run_in_child(
        [] {
            char *first = determine_tharnax_path();
            // With PATH gone, a second search would fail; getting the same pointer back shows the
            // first result is reused.
            unsetenv("PATH");
            char *second = determine_tharnax_path();
            printf("%d %s", first == second, second);
        },
        {"PATH=" + t + "/a"});
    EXPECT_EQ(r.out, "1 " + t + "/a/");
    remove_tree(t);
}
