// Identity, data and preference paths, file names, mount points, free space,
// path splitting and root holds. The library's state is process-wide, so
// every scenario runs in a forked child with its own environment.
#include "test_util.h"
#include "vorn.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mntent.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

// Everything before the last slash; with no slash, rfind gives npos and the whole string is
// returned.
std::string directory_of(const std::string &path)
{
    return path.substr(0, path.rfind('/'));
}

std::string self_directory()
{
    char buf[PATH_MAX];
    // readlink does not terminate the text; on failure n is -1 and the buffer becomes empty.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[n > 0 ? n : 0] = '\0';
    return directory_of(buf);
}

void make_executable(const std::string &path)
{
    // Mode 0755 matters: the PATH search in the data-path tests skips files that are not
    // executable.
    write_file(path, "#!/bin/sh\n", 0755);
}

void make_dir(const std::string &path)
{
    mkdir(path.c_str(), 0755);
}

// Makes directories below root, one level at a time (so that the whole may be
// longer than one system call can name), until the path is exactly length
// characters long; optionally with an executable file in the last one.
std::string make_long_dir(const std::string &root, size_t length, const char *executable = nullptr)
{
    make_dir(root);
    std::string path = root;
    // Walking with directory descriptors and *at calls means no single call names the whole path.
    int fd = open(root.c_str(), O_DIRECTORY);
    while (path.size() < length) {
        // left counts the characters still needed after the next slash.
        size_t left = length - path.size() - 1; // after the next "/"
        // Components are at most 200 long; when exactly 201 remain, 200 would leave one character,
        // too few for "/x", so 150 is taken and then 50.
        size_t take = left <= 200 ? left : left - 200 >= 2 ? 200 : 150;
        std::string name(take, 'l');
        // Errors are not checked; a directory already there is simply opened.
        mkdirat(fd, name.c_str(), 0755);
        int next = openat(fd, name.c_str(), O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
    }
    if (executable) {
        // An empty file with mode 0755, enough to count as an executable program.
        int file = openat(fd, executable, O_WRONLY | O_CREAT, 0755);
        close(file);
    }
    close(fd);
    return path;
}

} // namespace

TEST(Identity, DemoSuffixAndLimits)
{
    struct Case {
        std::vector<std::string> names;
        int demo;
    } cases[] = {
        {{"tharnax_demo"}, 1}, {{"_demo"}, 1},       {{"tharnax"}, 0},
        {{"demo"}, 0},         {{"x_demo", "x"}, 1}, // a later name never clears the flag
    };
    for (const Case &c : cases) {
        // Each case runs in a fresh child, since the flag is process-wide.
        ChildResult r = run_in_child([&] {
            for (const std::string &name : c.names)
                vorn_setgamename(name.c_str(), "1", "d");
            printf("%d", vorn_demo);
        });
        EXPECT_EQ(r.out, std::to_string(c.demo)) << c.names[0];
    }

    ChildResult r = run_in_child([] {
        // Name 150, description 200, version 100 characters.
        std::string name(150, 'n'), description(200, 'd'), version(100, 'v');
        vorn_setgamename(name.c_str(), version.c_str(), description.c_str());
        printf("%zu %zu %zu %s|%s", strlen(vorn_getgamename()), strlen(vorn_getgameversion()),
               strlen(vorn_getgamedescription()), vorn_getarch(), vorn_getgamedescription() + 199);
    });
    // Name and version are cut to 100; the description becomes the 200 d's, a space and 54 v's,
    // cut to 255, so from its 200th character it reads "d " and 54 v's.
    EXPECT_EQ(r.out, "100 100 255 x86|d " + std::string(54, 'v'));
}

TEST(Identity, DefaultsFromProgramName)
{
    std::string tmp = make_temp_dir();
    ChildResult r = run_in_child(
        [] {
            // No name was set, so the name comes from the program name and the version is 0.1.
            vorn_initpaths("tharnax");
            printf("[%s][%s][%s]", vorn_getgamename(), vorn_getgameversion(),
                   vorn_getgamedescription());
        },
        {"HOME=" + tmp, "PATH=" + tmp});
    // Start-up output such as directory creation messages comes first, so only the text from the
    // first "[" is compared.
    EXPECT_EQ(r.out.substr(r.out.find('[')), "[tharnax][0.1][ 0.1]");
    remove_tree(tmp);
}

// Where the data path comes from: argv[0], the PATH search, links, the
// running program itself, and the override variable.
TEST(DataPath, FoundFromProgramLocation)
{
    std::string t = make_temp_dir();
    // Every program location and PATH element the cases below use.
    for (const char *dir : {"/a", "/b", "/c", "/home", "/home/bin", "/opt", "/opt/real", "/links"})
        make_dir(t + dir);
    make_executable(t + "/b/tharnax");
    make_executable(t + "/c/tharnax");
    make_executable(t + "/home/bin/tharnax");
    make_executable(t + "/opt/real/game.bin");
    symlink((t + "/opt/real/game.bin").c_str(), (t + "/links/tharnax").c_str());
    // Present but not executable, so the PATH search passes over it.
    write_file(t + "/a/tharnax", "not executable", 0644);

    struct Case {
        const char *what;
        std::string argv0, cwd;
        EnvChanges env;
        std::string data;
    } cases[] = {
        {"relative argv0", "./tharnax", t + "/c", {}, t + "/c"},
        {"absolute argv0", t + "/b/tharnax", "/", {}, t + "/b"},
        {"argv0 through a link", t + "/links/tharnax", "/", {}, t + "/opt/real"},
        {"search skips a file that is not executable",
         "tharnax",
         "/",
         {"PATH=" + t + "/a:" + t + "/b"},
         t + "/b"},
        {"first executable wins", "tharnax", "/", {"PATH=" + t + "/c:" + t + "/b"}, t + "/c"},
        {"empty element means the current directory",
         "tharnax",
         t + "/c",
         {"PATH=" + t + "/a::" + t + "/b"},
         t + "/c"},
        {"dot means the current directory",
         "tharnax",
         t + "/c",
         {"PATH=" + t + "/a:.:" + t + "/b"},
         t + "/c"},
        {"tilde means home",
         "tharnax",
         "/",
         {"PATH=" + t + "/a:~/bin", "HOME=" + t + "/home"},
         t + "/home/bin"},
        {"PATH element is a link", "tharnax", "/", {"PATH=" + t + "/links"}, t + "/opt/real"},
        {"unset PATH searches the current directory", "tharnax", t + "/b", {"PATH"}, t + "/b"},
        {"not found: the running program",
         "tharnax",
         "/",
         {"PATH=" + t + "/home"},
         self_directory()},
        {"last candidate stays when none is executable",
         "tharnax",
         "/",
         {"PATH=" + t + "/home:" + t + "/a"},
         t + "/a"},
        {"override", "tharnax", "/", {"PATH=" + t + "/b", "THARNAX_DATA=/mnt/data"}, "/mnt/data"},
        {"empty override", "tharnax", "/", {"PATH=" + t + "/b", "THARNAX_DATA="}, ""},
    };
    for (const Case &c : cases) {
        // Every case starts with HOME set and THARNAX_DATA removed; the case's own entries follow
        // and may override them.
        EnvChanges env = {"HOME=" + t + "/home", "THARNAX_DATA"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        ChildResult r = run_in_child(
            [&] {
                // If the directory cannot be entered, nothing is printed and the case fails on its
                // stderr.
                if (chdir(c.cwd.c_str()) != 0)
                    return;
                vorn_setgamename("tharnax", "1.4.0", "Tharnax");
                vorn_initpaths(c.argv0.c_str());
                // Printed to stderr, apart from whatever start-up writes to stdout.
                fprintf(stderr, "[%s]", vorn_getdatapath());
            },
            env);
        EXPECT_EQ(r.err, "[" + c.data + "]") << c.what;
    }
    remove_tree(t);
}

TEST(PrefPath, CreatedOnFreshHomeThenSilent)
{
    std::string home = make_temp_dir();
    // Sets name and paths as a fresh program would, then prints the preferences path and one file
    // name in it.
    auto start = [] {
        vorn_setgamename("tharnax", "1.4.0", "Tharnax");
        vorn_initpaths("tharnax");
        char buf[4096];
        // The paths go to stderr while creation messages go to stdout, so each can be checked
        // alone.
        fprintf(stderr, "%s|%s", vorn_getprefpath(), vorn_getpreffile("x.ini", buf, sizeof buf));
    };
    ChildResult first = run_in_child(start, {"HOME=" + home});
    EXPECT_EQ(first.out, "Creating Vorn preferences directory: " + home +
                             "/.vorn/\n"
                             "Creating tharnax preferences directory: " +
                             home + "/.vorn/tharnax\n");
    EXPECT_EQ(first.err, home + "/.vorn/tharnax|" + home + "/.vorn/tharnax/x.ini");
    for (const char *dir : {"/.vorn", "/.vorn/tharnax"}) {
        struct stat st;
        ASSERT_EQ(stat((home + dir).c_str(), &st), 0);
        // Both directories are private to their owner.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    // The second run finds both directories and prints nothing.
    EXPECT_EQ(run_in_child(start, {"HOME=" + home}).out, "");
    remove_tree(home);
}

TEST(PrefPath, HomeFromPasswordDatabaseWhenUnsetOrEmpty)
{
    std::string tmp = make_temp_dir();
    // Read in the parent; the child runs as the same user.
    struct passwd *pw = getpwuid(getuid());
    // Once with HOME unset and once with HOME empty.
    for (const char *home : {"HOME", "HOME="}) {
        ChildResult r = run_in_child(
            [&] {
                if (chdir(tmp.c_str()) == 0)
                    printf("%s", vorn_gethomedir());
            },
            {home});
        // The test expects "." when the user has no entry in the password database.
        EXPECT_EQ(r.out, pw ? pw->pw_dir : ".") << home;
    }
    remove_tree(tmp);
}

TEST(FileNames, DataFileFallsBackToCdromAndPrompts)
{
    std::string t = make_temp_dir();
    make_dir(t + "/data");
    make_dir(t + "/cd");
    write_file(t + "/data/here.txt", "x");
    write_file(t + "/cd/oncd.txt", "x");
    ChildResult r = run_in_child(
        [&] {
            vorn_initpaths("tharnax");
            char buf[4096];
            // Before a CD-ROM path is set, a missing file is still named in the data directory.
            printf("%s\n", vorn_getdatafile("missing.txt", buf, sizeof buf)); // no CD-ROM yet
            vorn_setcdrompath((t + "/cd").c_str());
            printf("%d %s\n", vorn_hascdrompath(), vorn_getcdrompath());
            printf("%s\n", vorn_getdatafile("here.txt", buf, sizeof buf));
            // A file missing from the data directory is named on the CD-ROM, whether there or not.
            printf("%s\n", vorn_getdatafile("missing.txt", buf, sizeof buf));
            printf("%s\n", vorn_getcdromfile("a/b", buf, sizeof buf));

            // Static because the prompt must be a captureless lambda to convert to a function
            // pointer.
            static int calls;
            vorn_cdpromptfunction([](const char *file) {
                printf("prompt %s\n", file);
                // A request from inside the prompt never prompts again.
                char inner[4096];
                // This inner request prints no further prompt, as the expected output shows only
                // three.
                vorn_promptdatafile("missing.txt", inner, sizeof inner);
                // Asks again twice and accepts on the third call, after which the CD-ROM name is
                // returned.
                return ++calls == 3 ? 1 : 0;
            });
            // Readable on the CD-ROM, so no prompt is shown.
            printf("%s\n", vorn_promptdatafile("oncd.txt", buf, sizeof buf)); // readable: no prompt
            printf("%s\n", vorn_promptdatafile("missing.txt", buf, sizeof buf));
        },
        {"HOME=" + t, "THARNAX_DATA=" + t + "/data"});
    // Start-up output comes first, so comparison starts at the first data-file line.
    EXPECT_EQ(r.out.substr(r.out.find(t + "/data/missing")),
              t + "/data/missing.txt\n1 " + t + "/cd\n" + t + "/data/here.txt\n" + t +
                  "/cd/missing.txt\n" + t + "/cd/a/b\n" + t +
                  "/cd/oncd.txt\nprompt missing.txt\nprompt missing.txt\nprompt "
                  "missing.txt\n" +
                  t + "/cd/missing.txt\n");
    remove_tree(t);
}

// A name that does not fit the caller's buffer is never handed out cut: cut,
// ".../save1.dat" would be ".../save1", another file that exists here.
TEST(FileNames, NameThatDoesNotFitGivesTheEmptyText)
{
    std::string t = make_temp_dir();
    for (const char *dir : {"/data", "/cd", "/.vorn", "/.vorn/tharnax"})
        make_dir(t + dir);
    // Every name that cutting ".dat" off would give exists, so a cut name would point at a real
    // file.
    for (const char *file : {"/data/save1.dat", "/data/save1", "/cd/save1", "/.vorn/tharnax/save1"})
        write_file(t + file, "x");
    std::string pref = t + "/.vorn/tharnax/save1.dat", data = t + "/data/save1.dat",
                cd = t + "/cd/save1.dat";
    auto line = [](const char *function, const std::string &name, size_t size) {
        return std::string(function) + ": the file name does not fit in " + std::to_string(size) +
               " bytes: " + name + "\n";
    };

    using FileNameFunction = char *(*)(const char *, char *, int);
    struct Case {
        const char *what;
        FileNameFunction function;
        size_t size;
        std::string out, err;
    } cases[] = {
        {"exact fit", vorn_getpreffile, pref.size() + 1, pref, ""},
        {"pref file", vorn_getpreffile, pref.size() - 3, "",
         line("vorn_getpreffile", pref, pref.size() - 3)},
        {"data file", vorn_getdatafile, data.size() - 3, "",
         line("vorn_getdatafile", data, data.size() - 3)},
        {"CD-ROM file", vorn_getcdromfile, cd.size() - 3, "",
         line("vorn_getcdromfile", cd, cd.size() - 3)},
        {"a CD-ROM name that does not fit asks for no CD-ROM", vorn_promptdatafile, 8, "",
         line("vorn_promptdatafile", t + "/cd/missing.txt", 8)},
    };
    for (const Case &c : cases) {
        ChildResult r = run_in_child(
            [&] {
                vorn_setgamename("tharnax", "1.4.0", "Tharnax");
                vorn_initpaths("tharnax");
                vorn_setcdrompath((t + "/cd").c_str());
                vorn_cdpromptfunction([](const char *) {
                    printf("prompt ");
                    return 1;
                });
                std::string file = c.function == vorn_promptdatafile ? "missing.txt" : "save1.dat";
                // The byte past the size given must still be 'j' afterwards.
                std::vector<char> buf(c.size + 1, 'j'); // one guard byte
                char *result = c.function(file.c_str(), buf.data(), (int)c.size);
                // Shows whether the caller's own buffer was returned, and the guard byte after it.
                printf("[%s]%c", result == buf.data() ? result : "other buffer", buf[c.size]);
            },
            {"HOME=" + t, "THARNAX_DATA=" + t + "/data"});
        EXPECT_EQ(r.out, "[" + c.out + "]j") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }

    // No buffer to write into: nothing is written and the caller is told.
    ChildResult r = run_in_child([] {
        // A one-byte buffer given with size 0.
        char one[1] = {'j'};
        // With no buffer, null comes back.
        printf("%p ", (void *)vorn_getpreffile("f", nullptr, 0));
        // With size 0, the buffer comes back with its byte untouched.
        printf("%c", *vorn_getcdromfile("f", one, 0));
    });
    EXPECT_EQ(r.out, "(nil) j");
    // No paths are set up in this child, so both names read just "/f".
    EXPECT_EQ(r.err, line("vorn_getpreffile", "/f", 0) + line("vorn_getcdromfile", "/f", 0));
    remove_tree(t);
}

TEST(Limits, CdromPathIsCutNeverOverrun)
{
    std::string t = make_temp_dir();
    std::string long_text(5000, 'x');
    ChildResult r = run_in_child(
        [&] {
            vorn_setgamename("tharnax", "1", "d");
            vorn_initpaths("tharnax");
            // 5000 characters, more than fits.
            vorn_setcdrompath(long_text.c_str());
            printf("%zu", strlen(vorn_getcdrompath()));
        },
        {"HOME=" + t, "PATH=" + t});
    // Only the last line is compared, after start-up output.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n') + 1), "4095");
    remove_tree(t);
}

// A data or preferences directory whose name does not fit its 4096-byte
// buffer ends the start-up with a message naming it, before anything is
// created, instead of going on with a cut name.
TEST(StartUp, DirectoryThatDoesNotFitEndsStartUp)
{
    std::string t = make_temp_dir();
    // Existing homes around the limit: with "/.vorn/tharnax" one fits exactly.
    std::string fitting_home = make_long_dir(t + "/a", 4095 - 14);
    // One character longer, so the preferences directory reaches 4096.
    std::string long_home = make_long_dir(t + "/b", 4095 - 13);
    // Over 4100 characters, with an executable tharnax inside to be found as the program.
    std::string deep_program_dir = make_long_dir(t + "/c", 4100, "tharnax");
    std::string message = "The tharnax data directory does not fit in 4095 characters: ";

    struct Case {
        const char *what;
        std::string argv0;
        EnvChanges env;
        int status;
        std::string err; // the message, or the length of the directory that fits
    } cases[] = {
        {"data directory of 4095 characters",
         "tharnax",
         {"THARNAX_DATA=/" + std::string(4094, 'd')},
         0,
         "4095"},
        {"data directory of 4096 characters",
         "tharnax",
         {"THARNAX_DATA=/" + std::string(4095, 'd')},
         36,
         message + "/" + std::string(4095, 'd') + "\n"},
        {"data directory holding the program too long",
         deep_program_dir + "/tharnax",
         {"THARNAX_DATA"},
         36,
         message + deep_program_dir + "\n"},
        {"preferences directory of 4095 characters",
         "tharnax",
         {"HOME=" + fitting_home},
         0,
         "4095"},
        {"preferences directory of 4096 characters",
         "tharnax",
         {"HOME=" + long_home},
         36,
         "The tharnax preferences directory does not fit in 4095 characters: " + long_home +
             "/.vorn/tharnax\n"},
    };
    for (const Case &c : cases) {
        // Defaults for every case, which later entries override.
        EnvChanges env = {"HOME=" + t, "THARNAX_DATA=" + t, "PATH=" + t};
        env.insert(env.end(), c.env.begin(), c.env.end());
        ChildResult r = run_in_child(
            [&] {
                vorn_setgamename("tharnax", "1.4.0", "Tharnax");
                char *argv[] = {(char *)c.argv0.c_str(), nullptr};
                vorn_initialize(1, argv, nullptr);
                // Cases whose description starts with "data" print the data path's length; the
                // others print the preferences path's.
                bool data = strncmp(c.what, "data", 4) == 0;
                fprintf(stderr, "%zu", strlen(data ? vorn_getdatapath() : vorn_getprefpath()));
            },
            env);
        EXPECT_EQ(r.exit_code, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        if (c.status != 0) {
            // A failing start-up prints nothing to stdout, so no directory was being created.
            EXPECT_EQ(r.out, "") << c.what;
        }
    }
    // Only the fitting home received a preferences directory.
    EXPECT_TRUE(file_exists(fitting_home + "/.vorn/tharnax"));
    EXPECT_FALSE(file_exists(long_home + "/.vorn"));
    run_program({"rm", "-rf", t}); // deeper than one system call can name
}

TEST(SplitPath, Pieces)
{
    struct Case {
        const char *path, *dir, *file, *ext;
    } cases[] = {
        {"/usr/games/tharnax.tar.gz", "/usr/games/", "tharnax.tar", ".gz"},
        {"readme", "", "readme", ""},
        {"a\\b.txt", "a/", "b", ".txt"},
        {".profile", "", "", ".profile"},
        {"/dir.d/file", "/dir.d/", "file", ""},
        {"/", "/", "", ""},
    };
    for (const Case &c : cases) {
        // drive is filled beforehand to show it is always emptied.
        char drive[8] = "junk", dir[64], file[64], ext[64];
        vorn_splitpath(c.path, drive, dir, file, ext);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(file, c.file) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char file[64], ext[64];
    // A null drive or dir is skipped while file and ext are still filled.
    vorn_splitpath("/x/y.c", nullptr, nullptr, file, ext);
    EXPECT_STREQ(file, "y");
}

TEST(MountPoint, NullUnresolvableAndUnmounted)
{
    // A null device gives -1 and empties the buffer.
    char buf[64] = "junk";
    EXPECT_EQ(vorn_getmountpoint(nullptr, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");

    // In a child so that the realpath report can be captured; the buffer stays untouched.
    ChildResult r = run_in_child([] {
        char b[16] = "untouched";
        printf("%d %s", vorn_getmountpoint("/no/such/device", b, sizeof b), b);
    });
    EXPECT_EQ(r.out, "-1 untouched");
    EXPECT_EQ(r.err, "realpath() on your CD-ROM failed: No such file or directory\n");

    memset(buf, 'j', sizeof buf);
    // A device that is not mounted gives 0 and zeroes the whole buffer, not just its first byte.
    EXPECT_EQ(vorn_getmountpoint("/dev/null", buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '\0'));
}

TEST(MountPoint, MountedDeviceAndTooSmallBuffer)
{
    // Take the first real device of the mount table, as the library sees it.
    FILE *table = setmntent("/etc/mtab", "r");
    ASSERT_NE(table, nullptr);
    std::string device, dir;
    char resolved[PATH_MAX];
    for (mntent *e = getmntent(table); e; e = getmntent(table)) {
        // The first entry under /dev whose name resolves, as the library would need.
        if (strncmp(e->mnt_fsname, "/dev", 4) == 0 && realpath(e->mnt_fsname, resolved)) {
            device = e->mnt_fsname;
            dir = e->mnt_dir;
            break;
        }
    }
    endmntent(table);
    if (device.empty())
        GTEST_SKIP() << "no device mounted from /dev here";

    char buf[4096];
    EXPECT_EQ(vorn_getmountpoint(device.c_str(), buf, sizeof buf), 1);
    EXPECT_EQ(buf, dir);
    char small[1] = {'j'};
    // A one-byte buffer cannot hold the mount directory: -1, and the buffer is left empty.
    EXPECT_EQ(vorn_getmountpoint(device.c_str(), small, sizeof small), -1);
    EXPECT_EQ(small[0], '\0');
}

TEST(AvailableSpace, KibibytesOrZero)
{
    struct statvfs st;
    ASSERT_EQ(statvfs("/", &st), 0);
    // Blocks free to unprivileged users times block size, in KiB.
    long long expected = (long long)(st.f_bavail * st.f_bsize / 1024);
    long long got = vorn_getavailablespace("/");
    EXPECT_NEAR((double)got, (double)expected,
                expected * 0.01 + 1024); // others may write meanwhile
    // A path that does not exist gives 0.
    EXPECT_EQ(vorn_getavailablespace("/no/such/path"), 0);
}

TEST(RootHolds, CountedAcquireAndRelease)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to install a set-user-id-root copy of the probe";
    // A set-user-id-root copy of the probe, run by an unprivileged user.
    std::string dir = make_temp_dir();
    struct statvfs where;
    // On a file system mounted nosuid, the probe would never gain root.
    if (statvfs(dir.c_str(), &where) == 0 && (where.f_flag & ST_NOSUID)) {
        remove_tree(dir);
        GTEST_SKIP() << "the file system of " << dir << " ignores set-user-id bits";
    }
    chmod(dir.c_str(), 0755);
    std::string probe = dir + "/root_probe";
    // A copy owned by root with the set-user-id bit, run by nobody below.
    write_file(probe, read_file(ROOT_PROBE), 0755);
    ASSERT_EQ(chown(probe.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(probe.c_str(), 04755), 0);
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ChildResult r = run_in_child(
        [&] {
            // The group is changed before the user, while changing it is still permitted.
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
            // execl replaces the child; exit code 4 remains only if it fails.
            execl(probe.c_str(), probe.c_str(), (char *)nullptr);
            _exit(4);
        },
        {"ASAN_OPTIONS=detect_leaks=0"});
    remove_tree(dir);
    std::string u = std::to_string(nobody->pw_uid);
    // Expected: the probe starts with effective id 0; two acquires and one release keep 0; the
    // next release drops to nobody; a further release keeps it; one acquire restores 0.
    EXPECT_EQ(r.out, "euid 0\nrelease " + u + "\nacquire acquire release 0\nrelease " + u +
                         "\nrelease " + u + "\nacquire 0\n");
}
