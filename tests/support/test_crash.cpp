// Crash reports and the hand-over to the maker's tools, watched from outside:
// a small C game linked with the library is run as a child process with a
// fresh home and stub tools first in PATH.
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace
{

const std::string kSupportLine = "along with the contents of autosave to: support@vorn.example.com";

struct Sandbox {
    std::string root, home, bin, log, prefs;
};

Sandbox make_sandbox(bool with_tools = true)
{
    Sandbox s;
    s.root = make_temp_dir();
    s.home = s.root + "/home";
    s.bin = s.root + "/bin";
    s.log = s.root + "/tools.log";
    s.prefs = s.home + "/.vorn/tharnax";
    mkdir(s.home.c_str(), 0755);
    mkdir(s.bin.c_str(), 0755);
    if (with_tools) {
        // The tool takes the process over: its exit status becomes the game's.
        write_recording_stub(s.bin + "/vorn_trovek", s.log, 42);
        write_recording_stub(s.bin + "/vorn_update", s.log, 43);
    }
    return s;
}

ChildResult run_game(const Sandbox &s, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {GAME_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {"HOME=" + s.home, "PATH=" + s.bin + ":/usr/bin:/bin",
                              "ASAN_OPTIONS=handle_segv=0:detect_leaks=0"});
}

std::string product_arguments(const Sandbox &s)
{
    std::string data = std::string(GAME_PROBE).substr(0, std::string(GAME_PROBE).rfind('/'));
    return "<--product_name> <tharnax> <--product_version> <1.4.0> "
           "<--product_desc> <Tharnax test game 1.4.0> <--product_path> <" +
           data + "> <--product_prefs> <" + s.prefs + "> <--product_cdrom> <> ";
}

// The report lines before the stack dump, by signal.
const std::vector<std::string> kSegvHead = {"",
                                            "BUG! (Segmentation Fault)  Going down hard...",
                                            "Tharnax test game 1.4.0",
                                            "Built with glibc-2.1 on x86",
                                            "Stack dump:",
                                            "{"};
const std::vector<std::string> kAbortReport = {"", "BUG!  Exception triggered, cleaning up.",
                                               "Tharnax test game 1.4.0",
                                               "Built with glibc-2.1 on x86"};

void expect_stack_dump(const std::vector<std::string> &lines, size_t first)
{
    ASSERT_GT(lines.size(), first + 1);
    EXPECT_EQ(lines.back(), "}");
    for (size_t i = first; i + 1 < lines.size(); i++)
        EXPECT_EQ(lines[i].rfind("\t0x", 0), 0u) << "not an address line: " << lines[i];
}

} // namespace

TEST(CrashReport, SegmentationFaultWritesReportAndStartsSupportTool)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"segv"});
    EXPECT_EQ(r.exit_code, 42) << r.err; // the support tool took the process over

    std::string report_path = s.prefs + "/stack-trace.txt";
    std::vector<std::string> report = split_lines(read_file(report_path));
    ASSERT_GE(report.size(), kSegvHead.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + kSegvHead.size()),
              kSegvHead);
    expect_stack_dump(report, kSegvHead.size());

    // Standard error carries the same lines, then the request for a report.
    std::vector<std::string> err = split_lines(r.err);
    ASSERT_EQ(err.size(), report.size() + 3) << r.err;
    EXPECT_EQ(std::vector<std::string>(err.begin(), err.begin() + report.size()), report);
    EXPECT_EQ(err[report.size()], "Please send a full bug report,");
    EXPECT_EQ(err[report.size() + 1], kSupportLine);
    EXPECT_EQ(err[report.size() + 2], "cleanup ran");

    EXPECT_EQ(read_file(s.log), product_arguments(s) + "<--stack_trace> <" + report_path + "> \n");
    remove_tree(s.root);
}

TEST(CrashReport, AbortWritesReportWithoutStackDump)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"abort"});
    EXPECT_EQ(r.exit_code, 42) << r.err;
    EXPECT_EQ(split_lines(read_file(s.prefs + "/stack-trace.txt")), kAbortReport);
    std::vector<std::string> expected_err = kAbortReport;
    expected_err.push_back("Please send the text of the failed assertion,");
    expected_err.push_back(kSupportLine);
    expected_err.push_back("cleanup ran");
    EXPECT_EQ(split_lines(r.err), expected_err);
    EXPECT_NE(read_file(s.log).find("<--stack_trace>"), std::string::npos);
    remove_tree(s.root);
}

TEST(CrashReport, HangupAndQuitCleanUpAndExitWithTheSignalNumber)
{
    struct Case {
        const char *command;
        int status;
        const char *line;
    } cases[] = {
        {"hup", 1, "Hangup signal caught, cleaning up."},
        {"quit", 3, "Interrupt signal caught, cleaning up."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {c.command});
        EXPECT_EQ(r.exit_code, c.status);
        std::vector<std::string> report = {"", c.line};
        EXPECT_EQ(split_lines(read_file(s.prefs + "/stack-trace.txt")), report);
        report.push_back("cleanup ran"); // once, after the report
        EXPECT_EQ(split_lines(r.err), report);
        EXPECT_FALSE(file_exists(s.log)) << "no tool may start";
        remove_tree(s.root);
    }
}

TEST(CrashReport, AbortInsideCleanupEndsAtOnce)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"cleanup-abort"});
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(split_lines(r.err),
              (std::vector<std::string>{"", "Hangup signal caught, cleaning up.", "cleanup ran",
                                        "Failed assertion in cleanup -- aborting"}));
    EXPECT_FALSE(file_exists(s.log));
    remove_tree(s.root);
}

TEST(CrashReport, CrashBeforePathsReportsOnStandardErrorOnly)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"early-segv"});
    EXPECT_EQ(r.exit_code, 42);
    EXPECT_FALSE(file_exists(s.home + "/.vorn"));
    EXPECT_NE(r.err.find("BUG! (Segmentation Fault)"), std::string::npos);
    std::string log = read_file(s.log);
    EXPECT_EQ(log.find("--stack_trace"), std::string::npos) << log;
    EXPECT_NE(log.find("<--product_prefs> <> "), std::string::npos) << log;
    remove_tree(s.root);
}

TEST(MakersTools, SupportToolOptionStartsWithoutReport)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"trovek"});
    EXPECT_EQ(r.exit_code, 42);
    EXPECT_EQ(read_file(s.log), product_arguments(s) + "\n");
    remove_tree(s.root);
}

TEST(MakersTools, UpdateToolGetsCommandLineWithoutUpdateOptions)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"update", "tharnax", "-u", "--fullscreen", "--update", "extra",
                                 "-update", "--update=1"});
    EXPECT_EQ(r.exit_code, 43);
    // Only the exact spellings "-u" and "--update" are dropped.
    EXPECT_EQ(read_file(s.log), product_arguments(s) +
                                    "<--> <tharnax> <--fullscreen> <extra> <-update> "
                                    "<--update=1> \n");
    remove_tree(s.root);
}

TEST(MakersTools, MissingToolEndsWith255)
{
    Sandbox s = make_sandbox(false);
    for (const char *command : {"trovek", "segv"}) {
        SCOPED_TRACE(command);
        ChildResult r = run_game(s, {command});
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_NE(r.err.find("Unable to execute vorn_trovek - exiting\n"), std::string::npos);
    }
    ChildResult r = run_game(s, {"update", "tharnax"});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.err, "Unable to execute vorn_update - exiting\n");
    remove_tree(s.root);
}
