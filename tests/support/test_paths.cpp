// Identity, data and preference paths, file names, mount points, free space,
// path splitting and root holds. The library's state is process-wide, so
// every scenario runs in a forked child with its own environment.
#include "test_util.h"
#include "vorn.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mntent.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

std::string directory_of(const std::string &path)
{
    return path.substr(0, path.rfind('/'));
}

std::string self_directory()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[n > 0 ? n : 0] = '\0';
    return directory_of(buf);
}

void make_executable(const std::string &path)
{
    write_file(path, "#!/bin/sh\n", 0755);
}

void make_dir(const std::string &path)
{
    mkdir(path.c_str(), 0755);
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
        ChildResult r = run_in_child([&] {
            for (const std::string &name : c.names)
                vorn_setgamename(name.c_str(), "1", "d");
            printf("%d", vorn_demo);
        });
        EXPECT_EQ(r.out, std::to_string(c.demo)) << c.names[0];
    }

    ChildResult r = run_in_child([] {
        std::string name(150, 'n'), description(200, 'd'), version(100, 'v');
        vorn_setgamename(name.c_str(), version.c_str(), description.c_str());
        printf("%zu %zu %zu %s|%s", strlen(vorn_getgamename()), strlen(vorn_getgameversion()),
               strlen(vorn_getgamedescription()), vorn_getarch(), vorn_getgamedescription() + 199);
    });
    EXPECT_EQ(r.out, "100 100 255 x86|d " + std::string(54, 'v'));
}

TEST(Identity, DefaultsFromProgramName)
{
    std::string tmp = make_temp_dir();
    ChildResult r = run_in_child(
        [] {
            vorn_initpaths("tharnax");
            printf("[%s][%s][%s]", vorn_getgamename(), vorn_getgameversion(),
                   vorn_getgamedescription());
        },
        {"HOME=" + tmp, "PATH=" + tmp});
    EXPECT_EQ(r.out.substr(r.out.find('[')), "[tharnax][0.1][ 0.1]");
    remove_tree(tmp);
}

// Where the data path comes from: argv[0], the PATH search, links, the
// running program itself, and the override variable.
TEST(DataPath, FoundFromProgramLocation)
{
    std::string t = make_temp_dir();
    for (const char *dir : {"/a", "/b", "/c", "/home", "/home/bin", "/opt", "/opt/real", "/links"})
        make_dir(t + dir);
    make_executable(t + "/b/tharnax");
    make_executable(t + "/c/tharnax");
    make_executable(t + "/home/bin/tharnax");
    make_executable(t + "/opt/real/game.bin");
    symlink((t + "/opt/real/game.bin").c_str(), (t + "/links/tharnax").c_str());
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
        EnvChanges env = {"HOME=" + t + "/home", "THARNAX_DATA"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        ChildResult r = run_in_child(
            [&] {
                if (chdir(c.cwd.c_str()) != 0)
                    return;
                vorn_setgamename("tharnax", "1.4.0", "Tharnax");
                vorn_initpaths(c.argv0.c_str());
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
    auto start = [] {
        vorn_setgamename("tharnax", "1.4.0", "Tharnax");
        vorn_initpaths("tharnax");
        char buf[4096];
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
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    EXPECT_EQ(run_in_child(start, {"HOME=" + home}).out, "");
    remove_tree(home);
}

TEST(PrefPath, HomeFromPasswordDatabaseWhenUnset)
{
    std::string tmp = make_temp_dir();
    ChildResult r = run_in_child(
        [&] {
            if (chdir(tmp.c_str()) == 0)
                printf("%s", vorn_gethomedir());
        },
        {"HOME"});
    struct passwd *pw = getpwuid(getuid());
    EXPECT_EQ(r.out, pw ? pw->pw_dir : ".");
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
            printf("%s\n", vorn_getdatafile("missing.txt", buf, sizeof buf)); // no CD-ROM yet
            vorn_setcdrompath((t + "/cd").c_str());
            printf("%d %s\n", vorn_hascdrompath(), vorn_getcdrompath());
            printf("%s\n", vorn_getdatafile("here.txt", buf, sizeof buf));
            printf("%s\n", vorn_getdatafile("missing.txt", buf, sizeof buf));
            printf("%s\n", vorn_getcdromfile("a/b", buf, sizeof buf));
            printf("%s\n", vorn_getdatafile("here.txt", buf, 8)); // cut to fit

            static int calls;
            vorn_cdpromptfunction([](const char *file) {
                printf("prompt %s\n", file);
                // A request from inside the prompt never prompts again.
                char inner[4096];
                vorn_promptdatafile("missing.txt", inner, sizeof inner);
                return ++calls == 3 ? 1 : 0;
            });
            printf("%s\n", vorn_promptdatafile("oncd.txt", buf, sizeof buf)); // readable: no prompt
            printf("%s\n", vorn_promptdatafile("missing.txt", buf, sizeof buf));
        },
        {"HOME=" + t, "THARNAX_DATA=" + t + "/data"});
    EXPECT_EQ(r.out.substr(r.out.find(t + "/data/missing")),
              t + "/data/missing.txt\n1 " + t + "/cd\n" + t + "/data/here.txt\n" + t +
                  "/cd/missing.txt\n" + t + "/cd/a/b\n" + (t + "/data/here.txt").substr(0, 7) +
                  "\n" + t +
                  "/cd/oncd.txt\nprompt missing.txt\nprompt missing.txt\nprompt "
                  "missing.txt\n" +
                  t + "/cd/missing.txt\n");
    remove_tree(t);
}

TEST(Limits, LongTextsAreCutNeverOverrun)
{
    std::string t = make_temp_dir();
    std::string long_text(5000, 'x');
    ChildResult r = run_in_child(
        [&] {
            vorn_setgamename("tharnax", "1", "d");
            vorn_initpaths("tharnax");
            vorn_setcdrompath(long_text.c_str());
            char buf[4096];
            printf("%zu %zu %zu %zu", strlen(vorn_getdatapath()), strlen(vorn_getcdrompath()),
                   strlen(vorn_getprefpath()), strlen(vorn_getcdromfile("f", buf, sizeof buf)));
        },
        {"HOME=/" + std::string(4090, 'h'), "THARNAX_DATA=" + long_text, "PATH=" + t});
    EXPECT_EQ(r.out.substr(r.out.rfind('\n') + 1), "4095 4095 4095 4095");
    remove_tree(t);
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
        char drive[8] = "junk", dir[64], file[64], ext[64];
        vorn_splitpath(c.path, drive, dir, file, ext);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(file, c.file) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char file[64], ext[64];
    vorn_splitpath("/x/y.c", nullptr, nullptr, file, ext);
    EXPECT_STREQ(file, "y");
}

TEST(MountPoint, NullUnresolvableAndUnmounted)
{
    char buf[64] = "junk";
    EXPECT_EQ(vorn_getmountpoint(nullptr, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");

    ChildResult r = run_in_child([] {
        char b[16] = "untouched";
        printf("%d %s", vorn_getmountpoint("/no/such/device", b, sizeof b), b);
    });
    EXPECT_EQ(r.out, "-1 untouched");
    EXPECT_EQ(r.err, "realpath() on your CD-ROM failed: No such file or directory\n");

    memset(buf, 'j', sizeof buf);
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
    EXPECT_EQ(vorn_getmountpoint(device.c_str(), small, sizeof small), -1);
    EXPECT_EQ(small[0], '\0');
}

TEST(AvailableSpace, KibibytesOrZero)
{
    struct statvfs st;
    ASSERT_EQ(statvfs("/", &st), 0);
    long long expected = (long long)(st.f_bavail * st.f_bsize / 1024);
    long long got = vorn_getavailablespace("/");
    EXPECT_NEAR((double)got, (double)expected,
                expected * 0.01 + 1024); // others may write meanwhile
    EXPECT_EQ(vorn_getavailablespace("/no/such/path"), 0);
}

TEST(RootHolds, CountedAcquireAndRelease)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to install a set-user-id-root copy of the probe";
    // A set-user-id-root copy of the probe, run by an unprivileged user.
    std::string dir = make_temp_dir();
    chmod(dir.c_str(), 0755);
    std::string probe = dir + "/root_probe";
    write_file(probe, read_file(ROOT_PROBE), 0755);
    if (chown(probe.c_str(), 0, 0) != 0 || chmod(probe.c_str(), 04755) != 0)
        GTEST_SKIP() << "cannot make a set-user-id copy";
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ChildResult r = run_in_child(
        [&] {
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
            execl(probe.c_str(), probe.c_str(), (char *)nullptr);
            _exit(4);
        },
        {"ASAN_OPTIONS=detect_leaks=0"});
    remove_tree(dir);
    if (r.out.rfind("euid 0", 0) != 0)
        GTEST_SKIP() << "set-user-id bit not honoured here (nosuid mount?): " << r.out;
    std::string u = std::to_string(nobody->pw_uid);
    EXPECT_EQ(r.out, "euid 0\nrelease " + u + "\nacquire acquire release 0\nrelease " + u +
                         "\nrelease " + u + "\nacquire 0\n");
}
