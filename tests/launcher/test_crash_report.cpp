// Which crash report of the game's the launcher tells the player of, and
// that it tells of each once: the finding and the remembering, without a
// display. Reports are written by the test game itself where their form
// matters, by hand where only their names and times do.
#include "core/crash_report.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A preferences directory of its own.
struct Prefs {
    std::string root, home, dir;
};

Prefs make_prefs()
{
    Prefs p;
    p.root = make_temp_dir();
    p.home = p.root + "/home";
    p.dir = p.home + "/.vorn/tharnax";
    mkdir(p.home.c_str(), 0755);
    mkdir((p.home + "/.vorn").c_str(), 0700);
    mkdir(p.dir.c_str(), 0700);
    return p;
}

// A report as the library writes one, shortened: its first lines, its time
// and where to send it.
std::string crash_text(const std::string &time = "2026-12-17T13:45:07Z")
{
    return "\nBUG! (Segmentation Fault)  Going down hard...\nTharnax for Linux 1.4.0\n"
           "Built with glibc-2.1 on x86\nStack dump:\n{\n\t0x401000\n}\nModules:\n{\n}\n"
           "Fault:\n{\n\tsignal 11 (SIGSEGV), code 1 (SEGV_MAPERR): address not mapped to "
           "object\n\taddress (nil)\n\ttime " +
           time + "\n}\nSupport: support@vorn.example.com\n";
}

// Sets a file's modification time, seconds from now.
void age(const std::string &path, int seconds)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string untold(const Prefs &p)
{
    CrashReport report;
    return find_untold_crash_report(p.dir.c_str(), &report) ? report.path : "";
}

} // namespace

// The game's real report: found with its own time and its address, told
// once; a later crash is told again, and the one before it, moved to
// stack-trace.txt.1 by a hang-up's report, is still the one told of.
TEST(CrashReportFinding, TheGamesNewestCrashIsToldOnce)
{
    Prefs p = make_prefs();
    EXPECT_EQ(untold(p), "") << "no report yet";
    const EnvChanges env = {"HOME=" + p.home, "PATH=/usr/bin:/bin",
                            "ASAN_OPTIONS=handle_segv=0:detect_leaks=0"};
    time_t before = time(nullptr);
    run_program({GAME_PROBE, "segv"}, env);
    time_t after = time(nullptr);

    CrashReport report;
    ASSERT_TRUE(find_untold_crash_report(p.dir.c_str(), &report));
    EXPECT_EQ(std::string(report.path), p.dir + "/stack-trace.txt");
    EXPECT_STREQ(report.support, "support@vorn.example.com");
    EXPECT_GE(report.written, before);
    EXPECT_LE(report.written, after);
    ASSERT_TRUE(remember_crash_report_told(p.dir.c_str(), &report));
    EXPECT_EQ(untold(p), "") << "told already";
    EXPECT_TRUE(file_exists(p.dir + "/.tharnaxlaunch-crash"));

    run_program({GAME_PROBE, "hup"}, env); // the crash moves to stack-trace.txt.1
    ASSERT_TRUE(file_exists(p.dir + "/stack-trace.txt.1"));
    EXPECT_EQ(untold(p), "") << "the same report under another name";

    run_program({GAME_PROBE, "abort"}, env);
    ASSERT_TRUE(find_untold_crash_report(p.dir.c_str(), &report));
    EXPECT_EQ(std::string(report.path), p.dir + "/stack-trace.txt");
    ASSERT_TRUE(remember_crash_report_told(p.dir.c_str(), &report));
    EXPECT_EQ(untold(p), "");
    remove_tree(p.root);
}

// Where something else stands at stack-trace.txt the library writes to a
// fresh name beside it; the newest crash report among them all is told,
// and nothing but a regular file is read: not a link, not a pipe, not a
// hang-up's report.
TEST(CrashReportFinding, TheNewestOfTheFreshNamesIsTheOne)
{
    struct Case {
        const char *what;
        void (*prepare)(const Prefs &);
        const char *told; // the name after the directory, or none
    } cases[] = {
        {"a hang-up's report only",
         [](const Prefs &p) { write_file(p.dir + "/stack-trace.txt", "\nHangup signal caught, cleaning up.\n"); },
         nullptr},
        {"a link to a report",
         [](const Prefs &p) {
             write_file(p.root + "/elsewhere", crash_text());
             symlink((p.root + "/elsewhere").c_str(), (p.dir + "/stack-trace.txt").c_str());
         },
         nullptr},
        {"a pipe, and the fresh names",
         [](const Prefs &p) {
             mkfifo((p.dir + "/stack-trace.txt").c_str(), 0644);
             write_file(p.dir + "/stack-trace.txt.new", crash_text());
             age(p.dir + "/stack-trace.txt.new", -300);
             write_file(p.dir + "/stack-trace.txt.new.3", crash_text());
             age(p.dir + "/stack-trace.txt.new.3", -100);
             write_file(p.dir + "/stack-trace.txt.new.2", crash_text());
             age(p.dir + "/stack-trace.txt.new.2", -200);
         },
         "/stack-trace.txt.new.3"},
        {"a newer hang-up's report over the last crash",
         [](const Prefs &p) {
             write_file(p.dir + "/stack-trace.txt.1", crash_text());
             age(p.dir + "/stack-trace.txt.1", -60);
             write_file(p.dir + "/stack-trace.txt", "\nHangup signal caught, cleaning up.\n");
         },
         "/stack-trace.txt.1"},
        {"the last of them all", [](const Prefs &p) {
             write_file(p.dir + "/stack-trace.txt.new.100", crash_text());
         },
         "/stack-trace.txt.new.100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Prefs p = make_prefs();
        c.prepare(p);
        EXPECT_EQ(untold(p), c.told ? p.dir + c.told : "");
        remove_tree(p.root);
    }
}

// The message: when (the report's own time, in local time), the report's
// whole path, and the address the report gives; a report of the time
// before it gave one asks for the maker, and its file's time stands in.
TEST(CrashReportFinding, TheMessageSaysWhenWhereAndWhereToSendIt)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    Prefs p = make_prefs();
    const std::string path = p.dir + "/stack-trace.txt";
    write_file(path, crash_text("2026-12-17T13:45:07Z"));
    CrashReport report;
    ASSERT_TRUE(find_untold_crash_report(p.dir.c_str(), &report));
    char text[CRASH_NOTICE_SIZE];
    crash_report_notice(&report, text, sizeof text);
    EXPECT_EQ(std::string(text),
              "Tharnax stopped because of an error on Thursday, December 17, 2026 at 14:45.\n\n"
              "A report of the error was saved as\n" + path + "\n\n"
              "Please send that file to support@vorn.example.com and say what you were doing "
              "when it happened.");

    write_file(path, "\nBUG!  Exception triggered, cleaning up.\nTharnax for Linux 1.4.0\n");
    struct timespec times[2] = {{1781694000, 0}, {1781694000, 0}}; // 2026-06-17T11:00:00Z
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    ASSERT_TRUE(find_untold_crash_report(p.dir.c_str(), &report));
    crash_report_notice(&report, text, sizeof text);
    EXPECT_EQ(std::string(text),
              "Tharnax stopped because of an error on Wednesday, June 17, 2026 at 13:00.\n\n"
              "A report of the error was saved as\n" + path + "\n\n"
              "Please send that file to the game's maker and say what you were doing when it "
              "happened.");
    remove_tree(p.root);
    unsetenv("TZ");
    tzset();
}

// Where the state cannot be saved (a directory in its place), the launcher
// learns so, and does not tell of the report at every start.
TEST(CrashReportFinding, AStateThatCannotBeSavedIsSaid)
{
    Prefs p = make_prefs();
    write_file(p.dir + "/stack-trace.txt", crash_text());
    mkdir((p.dir + "/.tharnaxlaunch-crash").c_str(), 0755);
    CrashReport report;
    ASSERT_TRUE(find_untold_crash_report(p.dir.c_str(), &report));
    EXPECT_FALSE(remember_crash_report_told(p.dir.c_str(), &report));
    remove_tree(p.root);
}
