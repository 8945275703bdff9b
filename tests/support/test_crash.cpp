// Crash reports and the hand-over to the maker's tools, watched from outside:
// a small C game linked with the library is run as a child process with a
// fresh home and stub tools first in PATH.
#include "crash_game.h"
#include "vorn.h"
#include "vorn_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <pthread.h>
#include <regex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

const std::string kSupportLine = "along with the contents of autosave to: support@vorn.example.com";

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

std::vector<std::string> with_headline(const std::string &headline)
{
    std::vector<std::string> head = kSegvHead;
    head[1] = headline;
    return head;
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The report of a crash that handed the game over to the support tool, when
// it begins with head; none (and a failure) when it does not.
std::vector<std::string> report_after_crash(const Sandbox &s, const ChildResult &r,
                                            const std::vector<std::string> &head)
{
    EXPECT_EQ(r.exit_code, 42) << r.err; // the support tool took the process over
    std::vector<std::string> report = split_lines(read_file(s.report()));
    if (report.size() < head.size() || !std::equal(head.begin(), head.end(), report.begin())) {
        ADD_FAILURE() << "the report does not begin as a crash's:\n"
                      << read_file(s.report()) << "\nstandard error:\n"
                      << r.err;
        return {};
    }
    return report;
}

// The dump from lines[first] on: one tab-indented address per line up to "}",
// then the modules those addresses lie in, the game among them:
// "Modules:", "{", "\t<load address> <build-id> <path>" per module, "}".
// What the fault was and every thread follow, and the report ends with
// where to send it.
void expect_stack_dump(const std::vector<std::string> &lines, size_t first)
{
    size_t end = first;
    while (end < lines.size() && lines[end] != "}") {
        EXPECT_TRUE(starts_with(lines[end], "\t0x")) << "not an address line: " << lines[end];
        end++;
    }
    ASSERT_GT(end, first) << "no addresses";
    ASSERT_GE(lines.size(), end + 4) << "no module list";
    EXPECT_EQ(lines[end + 1], "Modules:");
    EXPECT_EQ(lines[end + 2], "{");
    std::string game_suffix = " " + build_id_of(GAME_PROBE) + " " + GAME_PROBE;
    bool game_listed = false;
    size_t i = end + 3;
    for (; i < lines.size() && lines[i] != "}"; i++) {
        EXPECT_TRUE(starts_with(lines[i], "\t0x")) << "not a module line: " << lines[i];
        game_listed |= lines[i].size() > game_suffix.size() &&
                       lines[i].compare(lines[i].size() - game_suffix.size(), std::string::npos,
                                        game_suffix) == 0;
    }
    EXPECT_TRUE(game_listed) << "the game's module line, ending in" << game_suffix;
    ASSERT_LT(i + 1, lines.size()) << "nothing after the module list";
    EXPECT_EQ(lines[i + 1], "Fault:");
    EXPECT_EQ(lines.back(), "Support: support@vorn.example.com");
}

// The lines of a section "<name>:", "{", ..., "}"; empty when it is missing.
std::vector<std::string> section(const std::vector<std::string> &lines, const std::string &name)
{
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        if (lines[i] == name + ":" && lines[i + 1] == "{") {
            std::vector<std::string> body;
            for (size_t j = i + 2; j < lines.size() && lines[j] != "}"; j++)
                body.push_back(lines[j]);
            return body;
        }
    }
    return {};
}

// A thread of the report's thread list.
struct ListedThread {
    long id = 0;
    std::string name;
    bool crashed = false;
    std::vector<std::string> stack; // its lines, addresses and any "... left out ..."
    std::string no_stack;           // why it has none
};

// The thread list: "Threads: <count>, stacks taken in <ms> ms", then per
// thread "Thread <id> "<name>"[ (crashed)]:" and its stack between braces,
// or "Thread <id> "<name>": no stack (<why>)". count and ms are -1 when the
// list is missing.
std::vector<ListedThread> listed_threads(const std::vector<std::string> &lines, long *count = nullptr,
                                         long *ms = nullptr)
{
    static const std::regex header(R"(Threads: (\d+), stacks taken in (\d+) ms)");
    static const std::regex with_stack(R"re(Thread (\d+) "([^"]*)"( \(crashed\))?:)re");
    static const std::regex without(R"re(Thread (\d+) "([^"]*)": no stack \((.*)\))re");
    std::vector<ListedThread> threads;
    if (count)
        *count = -1;
    if (ms)
        *ms = -1;
    size_t i = 0;
    std::smatch m;
    while (i < lines.size() && !std::regex_match(lines[i], m, header))
        i++;
    if (i == lines.size())
        return threads;
    if (count)
        *count = std::stol(m[1]);
    if (ms)
        *ms = std::stol(m[2]);
    for (i++; i < lines.size(); i++) {
        ListedThread thread;
        if (std::regex_match(lines[i], m, without)) {
            thread.no_stack = m[3];
        } else if (std::regex_match(lines[i], m, with_stack) && i + 1 < lines.size() &&
                   lines[i + 1] == "{") {
            thread.crashed = m[3].matched;
            for (i += 2; i < lines.size() && lines[i] != "}"; i++)
                thread.stack.push_back(lines[i]);
        } else {
            break;
        }
        thread.id = std::stol(m[1]);
        thread.name = m[2];
        threads.push_back(thread);
    }
    return threads;
}

// ThreadSanitizer runs a thread of its own in the game, which blocks every
// signal: it is listed too, as any such thread is. The game's threads are
// the others.
const long kSanitizerThreads =
#if defined(__SANITIZE_THREAD__)
    1;
#else
    0;
#endif

std::vector<ListedThread> game_threads(std::vector<ListedThread> threads)
{
    if (kSanitizerThreads == 0)
        return threads;
    auto own = std::find_if(threads.begin(), threads.end(), [](const ListedThread &t) {
        return t.no_stack.rfind("it blocks signal", 0) == 0 && t.name != "loader";
    });
    EXPECT_NE(own, threads.end()) << "the sanitizer's own thread";
    if (own != threads.end())
        threads.erase(own);
    return threads;
}

// The addresses of a stack's lines.
std::vector<std::string> addresses_in(const std::vector<std::string> &stack)
{
    std::vector<std::string> addresses;
    for (const std::string &line : stack) {
        if (starts_with(line, "\t0x"))
            addresses.push_back(line);
    }
    return addresses;
}

// The time now as the report gives it, in UTC: ISO 8601 texts in this form
// sort as the times they stand for.
std::string utc_now()
{
    time_t now = time(nullptr);
    struct tm parts;
    gmtime_r(&now, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What the probe says of its threads on standard output: "thread <name> <id>".
std::map<std::string, long> thread_ids(const std::string &out)
{
    std::map<std::string, long> ids;
    static const std::regex said(R"(thread (\S+) (\d+))");
    for (const std::string &line : split_lines(out)) {
        std::smatch m;
        if (std::regex_match(line, m, said))
            ids[m[1]] = std::stol(m[2]);
    }
    return ids;
}

} // namespace

// A segmentation fault, a stack overflow (also in a thread that called
// vorn_initthread, which has a stack for the handler of its own), an
// arithmetic exception, a bus error, an illegal instruction and an abort:
// each with its own first line, the stack dump, the request for a report on
// standard error, and the support tool given the report.
TEST(CrashReport, EveryFaultIsReportedAndHandedOverLikeASegmentationFault)
{
    const char *const kFullReport = "Please send a full bug report,";
    struct Case {
        const char *command;
        const char *headline;
        const char *request; // the line that asks for a report
    } cases[] = {
        {"segv", "BUG! (Segmentation Fault)  Going down hard...", kFullReport},
        {"overflow", "BUG! (Segmentation Fault)  Going down hard...", kFullReport},
        {"thread-overflow", "BUG! (Segmentation Fault)  Going down hard...", kFullReport},
        {"fpe", "BUG! (Floating Point Exception)  Going down hard...", kFullReport},
        {"bus", "BUG! (Bus Error)  Going down hard...", kFullReport},
        {"ill", "BUG! (Illegal Instruction)  Going down hard...", kFullReport},
        {"abort", "BUG!  Exception triggered, cleaning up.",
         "Please send the text of the failed assertion,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {c.command});
        std::vector<std::string> head = with_headline(c.headline);
        std::vector<std::string> report = report_after_crash(s, r, head);
        ASSERT_FALSE(report.empty());
        expect_stack_dump(report, head.size());

        std::vector<std::string> err = report;
        err.insert(err.end(), {c.request, kSupportLine, "cleanup ran"});
        EXPECT_EQ(split_lines(r.err), err);
        EXPECT_EQ(read_file(s.log),
                  product_arguments(s) + "<--stack_trace> <" + s.report() + "> \n");
        remove_tree(s.root);
    }
}

// Before each new report, a crash report in stack-trace.txt moves to
// stack-trace.txt.1; hang-up and quit reports are not kept.
TEST(CrashReport, ALaterReportNeverWipesTheLastCrash)
{
    struct Step {
        const char *command;
        const char *current; // second line of stack-trace.txt
        const char *kept;    // second line of stack-trace.txt.1, or none
    } steps[] = {
        {"segv", "BUG! (Segmentation Fault)  Going down hard...", nullptr},
        {"hup", "Hangup signal caught, cleaning up.",
         "BUG! (Segmentation Fault)  Going down hard..."},
        {"quit", "Interrupt signal caught, cleaning up.",
         "BUG! (Segmentation Fault)  Going down hard..."},
        {"abort", "BUG!  Exception triggered, cleaning up.",
         "BUG! (Segmentation Fault)  Going down hard..."},
        {"fpe", "BUG! (Floating Point Exception)  Going down hard...",
         "BUG!  Exception triggered, cleaning up."},
    };
    Sandbox s = make_sandbox();
    std::string kept_path = s.report() + ".1", first_crash;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.command);
        run_game(s, {step.command});
        std::vector<std::string> current = split_lines(read_file(s.report()));
        ASSERT_GE(current.size(), 2u);
        EXPECT_EQ(current[1], step.current);
        if (step.kept == nullptr) {
            EXPECT_FALSE(file_exists(kept_path));
            first_crash = read_file(s.report());
            continue;
        }
        std::vector<std::string> kept = split_lines(read_file(kept_path));
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(kept[1], step.kept);
        if (strcmp(step.command, "hup") == 0) {
            EXPECT_EQ(read_file(kept_path), first_crash) << "kept unchanged";
        }
    }
    remove_tree(s.root);
}

// What stands at the report's name is not trusted: a link is never written
// through, a pipe never waited on, and a crash report that cannot be kept
// as stack-trace.txt.1 stays. The report then goes to a fresh name beside
// it, and the support tool is given that one.
TEST(CrashReport, ATrapAtTheReportsNameIsNeitherWrittenThroughNorWaitedOn)
{
    struct Case {
        const char *what;
        void (*prepare)(const Sandbox &);
        const char *written_to; // ending after stack-trace.txt; none when nothing is written
    } cases[] = {
        {"a link to another file",
         [](const Sandbox &s) {
             write_file(s.home + "/.bashrc", "alias ls='ls -F'\n");
             symlink((s.home + "/.bashrc").c_str(), s.report().c_str());
         },
         ".new"},
        {"a dangling link", [](const Sandbox &s) { symlink((s.home + "/made").c_str(), s.report().c_str()); },
         ".new"},
        {"a pipe", [](const Sandbox &s) { mkfifo(s.report().c_str(), 0644); }, ".new"},
        {"a directory", [](const Sandbox &s) { mkdir(s.report().c_str(), 0755); }, ".new"},
        {"a crash report that cannot be kept",
         [](const Sandbox &s) {
             write_file(s.report(), "\nBUG! the last crash\n");
             mkdir((s.report() + ".1").c_str(), 0755);
         },
         ".new"},
        {"an earlier fresh report",
         [](const Sandbox &s) {
             mkfifo(s.report().c_str(), 0644);
             write_file(s.report() + ".new", "\nBUG! the last crash\n");
         },
         ".new.2"},
        {"a hard link to another file",
         [](const Sandbox &s) {
             write_file(s.home + "/.bashrc", "alias ls='ls -F'\n");
             link((s.home + "/.bashrc").c_str(), s.report().c_str());
         },
         ".new"},
        {"a link and every fresh name taken",
         [](const Sandbox &s) {
             write_file(s.home + "/.bashrc", "alias ls='ls -F'\n");
             symlink((s.home + "/.bashrc").c_str(), s.report().c_str());
             write_file(s.report() + ".new", "");
             for (int n = 2; n <= 100; n++)
                 write_file(s.report() + ".new." + std::to_string(n), "");
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox s = make_sandbox();
        mkdir((s.home + "/.vorn").c_str(), 0755);
        mkdir(s.prefs.c_str(), 0755);
        c.prepare(s);
        ChildResult r = run_game(s, {"segv"});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 42) << r.err;
        if (c.written_to) {
            const std::string written = s.report() + c.written_to;
            std::vector<std::string> report = split_lines(read_file(written));
            ASSERT_GE(report.size(), 2u) << r.err;
            EXPECT_EQ(report[1], kSegvHead[1]);
            EXPECT_EQ(read_file(s.log),
                      product_arguments(s) + "<--stack_trace> <" + written + "> \n");
        } else {
            EXPECT_EQ(read_file(s.log), product_arguments(s) + "\n") << "given no report";
            EXPECT_NE(r.err.find(kSegvHead[1]), std::string::npos) << "on standard error only";
        }
        if (file_exists(s.home + "/.bashrc")) {
            EXPECT_EQ(read_file(s.home + "/.bashrc"), "alias ls='ls -F'\n");
        }
        EXPECT_FALSE(file_exists(s.home + "/made"));
        if (file_exists(s.report() + ".1")) {
            EXPECT_EQ(read_file(s.report()), "\nBUG! the last crash\n");
        }
        if (c.written_to && strcmp(c.written_to, ".new.2") == 0) {
            EXPECT_EQ(read_file(s.report() + ".new"), "\nBUG! the last crash\n");
        }
        remove_tree(s.root);
    }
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
        // The process ends through exit(): buffered output is flushed and
        // the exit handlers run.
        const std::string tail = "before the signal\nexit handlers ran\n";
        EXPECT_TRUE(r.out.size() >= tail.size() &&
                    r.out.compare(r.out.size() - tail.size(), tail.size(), tail) == 0)
            << r.out;
        std::vector<std::string> report = {"", c.line};
        EXPECT_EQ(split_lines(read_file(s.report())), report);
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

// The tool is searched as execvp searches: every element of PATH in order, an
// empty one meaning the current directory; a script without "#!" runs through
// the shell.
TEST(MakersTools, ToolIsFoundThroughEveryElementOfPath)
{
    struct Case {
        const char *where; // the directory that holds the tool
    } cases[] = {{"later"}, {"cwd"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        Sandbox s = make_sandbox(false);
        std::string cwd = s.root + "/cwd", later = s.root + "/later";
        mkdir(cwd.c_str(), 0755);
        mkdir(later.c_str(), 0755);
        write_file(s.root + "/" + c.where + "/vorn_trovek",
                   std::string("echo ") + c.where + " >> '" + s.log + "'\nexit 42\n", 0755);
        ChildResult r = run_program({GAME_PROBE, "trovek"},
                                    {"HOME=" + s.home, "PATH=" + s.bin + "::" + later}, cwd);
        EXPECT_EQ(r.exit_code, 42) << r.err;
        EXPECT_EQ(read_file(s.log), std::string(c.where) + "\n");
        remove_tree(s.root);
    }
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

// A game's threads: whichever faults first writes the one report and starts
// the support tool; the others wait in the handler until the process is
// replaced, whatever they do meanwhile.
TEST(CrashThreads, FourThreadsFaultingAtOnceGiveOneWholeReport)
{
    Sandbox s = make_sandbox();
    for (int run = 0; run < 20; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        remove_tree(s.home);
        mkdir(s.home.c_str(), 0755);
        unlink(s.log.c_str());
        ChildResult r = run_game(s, {"threads-segv"});
        ASSERT_EQ(r.exit_code, 42) << r.err;
        std::vector<std::string> report = split_lines(read_file(s.report()));
        ASSERT_GE(report.size(), kSegvHead.size()) << r.err;
        EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + kSegvHead.size()),
                  kSegvHead);
        expect_stack_dump(report, kSegvHead.size());
        // The three that wait in the handler answer from there with their stacks.
        std::vector<ListedThread> threads = game_threads(listed_threads(report));
        EXPECT_EQ(threads.size(), 4u);
        for (const ListedThread &thread : threads) {
#if defined(__SANITIZE_THREAD__)
            // ThreadSanitizer passes a fault on to the handler from its own
            // handler, with every signal blocked; a thread still in there
            // when it is asked is listed as blocking the signal.
            if (thread.no_stack.rfind("it blocks signal", 0) == 0)
                continue;
#endif
            EXPECT_FALSE(addresses_in(thread.stack).empty()) << thread.id << ": " << thread.no_stack;
        }
        EXPECT_EQ(read_file(s.log),
                  product_arguments(s) + "<--stack_trace> <" + s.report() + "> \n");
        if (HasFailure())
            break;
    }
    remove_tree(s.root);
}

// The cleanup finishes and the support tool starts with the first crash's
// report, whatever comes meanwhile: another thread's fault, a hang-up, or a
// fault in the cleanup itself.
TEST(CrashThreads, TheCleanupFinishesAndTheToolStartsWhateverComesMeanwhile)
{
    const char *commands[] = {
        "slow-cleanup",  // a second thread faults during it
        "cleanup-hup",   // a hang-up during it
        "cleanup-term",  // a terminate during it, which another thread of the game gets
        "timer-cleanup", // the game's own SIGALRM timer ticks through its 2 seconds
        "cleanup-segv",  // it faults itself after its work
    };
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {command});
        std::vector<std::string> report = report_after_crash(s, r, kSegvHead);
        ASSERT_FALSE(report.empty());
        expect_stack_dump(report, kSegvHead.size());
        std::vector<std::string> err = split_lines(r.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), "cleanup ran") << r.err;
        EXPECT_EQ(r.err.find("Cleanup timed out"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(s.log),
                  product_arguments(s) + "<--stack_trace> <" + s.report() + "> \n");
        remove_tree(s.root);
    }
}

// An interrupt (Ctrl+C) during a hang-up's cleanup waits too: the process
// exits as the hang-up says, once the cleanup is done.
TEST(CrashThreads, AHangupsCleanupFinishesWhenAnInterruptComesMeanwhile)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"hup-cleanup-int"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(split_lines(r.err),
              (std::vector<std::string>{"", "Hangup signal caught, cleaning up.", "cleanup ran"}));
    EXPECT_FALSE(file_exists(s.log));
    remove_tree(s.root);
}

// Outside a cleanup the library leaves terminate and interrupt to the game:
// unhandled, they end it as they would any program, without a report; a
// handler of the game's that passes a terminate on as a hang-up gets the
// cleanup and the hang-up's ending.
TEST(CrashReport, TerminateAndInterruptAreTheGamesOwnOutsideACleanup)
{
    struct Case {
        const char *command;
        int signal, status;
        const char *err;
    } cases[] = {
        {"term", SIGTERM, -1, ""},
        {"int", SIGINT, -1, ""},
        {"term-as-hup", 0, 1, "\nHangup signal caught, cleaning up.\ncleanup ran\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {c.command});
        EXPECT_EQ(r.signal, c.signal) << r.err;
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(file_exists(s.report()), c.status == 1);
        EXPECT_FALSE(file_exists(s.log));
        remove_tree(s.root);
    }
}

// A cleanup that never returns (a save waiting for a lock that the crash left
// taken) is cut short by the watchdog: the process still ends as it would.
// A cleanup that blocks every signal and hangs is killed; the watchdog then
// starts the support tool itself. The cases run side by side, since each
// waits out the watchdog's 5 seconds.
TEST(CrashReport, ACleanupThatNeverReturnsIsCutShort)
{
    struct Case {
        const char *command;
        int status;      // the game's exit status, or -1
        int signal;      // the signal that ended it, or 0
        bool tool;
        ChildResult result;
        Sandbox sandbox;
    } cases[] = {
        {"cleanup-deadlock", 42, 0, true, {}, make_sandbox()},
        {"hup-cleanup-deadlock", 1, 0, false, {}, make_sandbox()},
        {"cleanup-blocks-everything", -1, SIGKILL, true, {}, make_sandbox()},
    };
    std::vector<std::thread> runs;
    for (Case &c : cases)
        runs.emplace_back([&c] { c.result = run_game(c.sandbox, {c.command}); });
    for (std::thread &run : runs)
        run.join();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const ChildResult &r = c.result;
        ASSERT_FALSE(r.timed_out) << "the game hangs";
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        EXPECT_EQ(r.signal, c.signal) << r.err;
        EXPECT_NE(r.err.find("Cleanup timed out -- aborting\n"), std::string::npos) << r.err;
        if (c.tool) {
            EXPECT_EQ(read_file(c.sandbox.log), product_arguments(c.sandbox) + "<--stack_trace> <" +
                                                    c.sandbox.report() + "> \n");
        } else {
            EXPECT_FALSE(file_exists(c.sandbox.log));
        }
        remove_tree(c.sandbox.root);
    }
}

// A module's line holds its whole path, however long, and its line end.
TEST(CrashReport, AModuleLineHoldsItsWholePath)
{
    Sandbox s = make_sandbox();
    std::string dir = s.root;
    while (dir.size() < 3900) {
        dir += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    }
    std::string game = dir + "/" + std::string(4095 - dir.size() - 1, 'g');
    ASSERT_EQ(game.size(), 4095u);
    write_file(game, read_file(GAME_PROBE), 0755);
    ChildResult r = run_game(s, {"segv"}, game);
    EXPECT_EQ(r.exit_code, 42) << r.err.substr(0, 2000);
    std::vector<std::string> report = split_lines(read_file(s.report()));
    ASSERT_GE(report.size(), 2u);
    std::vector<std::string> modules = section(report, "Modules");
    bool listed = false;
    for (const std::string &line : modules)
        listed |= line.size() > game.size() &&
                  line.compare(line.size() - game.size() - 1, std::string::npos, " " + game) == 0;
    EXPECT_TRUE(listed) << "no module line ends with the game's whole path";
    remove_tree(s.root);
}

namespace
{

// The alternate signal stack of the calling thread; ss_size 0 when it has none.
void *record_signal_stack(void *stack)
{
    if (vorn_initthread() != 1)
        return nullptr;
    sigaltstack(nullptr, (stack_t *)stack);
    return stack;
}

// The anonymous mappings of the signal stacks' size (1 MiB) in the process.
size_t signal_stack_sized_mappings()
{
    size_t count = 0;
    for (const std::string &line : split_lines(read_file("/proc/self/maps"))) {
        unsigned long start = 0, end = 0, inode = 1;
        if (sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %lu", &start, &end, &inode) == 3 &&
            inode == 0 && end - start == 1024 * 1024)
            count++;
    }
    return count;
}

} // namespace

// Each thread that asks gets a stack of its own, and gives it back when it
// ends: a game that starts many threads does not collect their stacks.
TEST(CrashThreads, EachPreparedThreadHasItsOwnSignalStackUntilItEnds)
{
    stack_t first = {}, second = {};
    for (stack_t *stack : {&first, &second}) {
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, nullptr, record_signal_stack, stack), 0);
        void *result = nullptr;
        pthread_join(thread, &result);
        ASSERT_EQ(result, stack);
        EXPECT_GE(stack->ss_size, 1024u * 1024u);
        EXPECT_FALSE(stack->ss_flags & SS_DISABLE);
    }
    // Against as many threads that take no stack: a sanitizer keeps memory
    // of that size for threads too.
    auto growth_over_50_threads = [](void *(*body)(void *)) {
        long before = (long)signal_stack_sized_mappings();
        for (int i = 0; i < 50; i++) {
            stack_t stack = {};
            pthread_t thread;
            EXPECT_EQ(pthread_create(&thread, nullptr, body, &stack), 0);
            pthread_join(thread, nullptr);
        }
        return (long)signal_stack_sized_mappings() - before;
    };
    long plain = growth_over_50_threads([](void *stack) { return stack; });
    EXPECT_LT(growth_over_50_threads(record_signal_stack), plain + 10)
        << "the threads' signal stacks are not given back";
}

// A threaded engine faults in its main thread while a render, an audio and
// a worker thread wait in a condition variable, a system call and a mutex,
// and a loader blocks every signal. After the lines the report always had,
// it says what the fault was, when, the registers, and lists every thread
// by id and name, the one that crashed first with its stack, each other
// with its own, the loader with why it has none.
TEST(CrashThreads, EveryThreadIsListedWithItsIdItsNameAndItsStack)
{
    Sandbox s = make_sandbox();
    std::string before = utc_now();
    ChildResult r = run_game(s, {"engine-segv"});
    std::string after = utc_now();
    std::vector<std::string> report = report_after_crash(s, r, kSegvHead);
    ASSERT_FALSE(report.empty());
    expect_stack_dump(report, kSegvHead.size());

    std::vector<std::string> fault = section(report, "Fault");
    ASSERT_EQ(fault.size(), 3u) << r.err;
    EXPECT_EQ(fault[0], "\tsignal 11 (SIGSEGV), code 1 (SEGV_MAPERR): address not mapped to object");
    EXPECT_EQ(fault[1], "\taddress (nil)");
    ASSERT_TRUE(starts_with(fault[2], "\ttime ")) << fault[2];
    std::string time = fault[2].substr(6);
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << time;
    EXPECT_LE(before, time);
    EXPECT_LE(time, after);

    std::vector<std::string> dump(report.begin() + kSegvHead.size(),
                                  std::find(report.begin() + kSegvHead.size(), report.end(), "}"));
    std::string registers;
    for (const std::string &line : section(report, "Registers"))
        registers += line + "\n";
#if defined(__x86_64__)
    for (const char *name : {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp", "r8 ", "r9 ",
                             "r10", "r11", "r12", "r13", "r14", "r15", "rip", "eflags"})
        EXPECT_TRUE(std::regex_search(registers, std::regex(std::string(name) + " 0x[0-9a-f]{16}\\b")))
            << name << " in\n" << registers;
    std::smatch rip;
    ASSERT_TRUE(std::regex_search(registers, rip, std::regex("rip 0x([0-9a-f]{16})")));
    EXPECT_EQ(std::stoull(rip[1], nullptr, 16), std::stoull(dump.at(0).substr(1), nullptr, 16))
        << "the instruction that faulted";
#endif

    std::map<std::string, long> ids = thread_ids(r.out);
    ASSERT_EQ(ids.size(), 5u) << r.out;
    long count = 0;
    std::vector<ListedThread> threads = game_threads(listed_threads(report, &count));
    ASSERT_EQ(threads.size(), 5u) << read_file(s.report());
    EXPECT_EQ(count, 5 + kSanitizerThreads);
    EXPECT_EQ(threads[0].id, ids["main"]);
    EXPECT_EQ(threads[0].name, "game_probe") << "the program's name";
    EXPECT_TRUE(threads[0].crashed);
    EXPECT_EQ(threads[0].stack, dump) << "the thread that crashed, first, with the dump's stack";
    std::map<std::string, ListedThread> by_name;
    for (size_t i = 1; i < threads.size(); i++) {
        EXPECT_FALSE(threads[i].crashed);
        by_name[threads[i].name] = threads[i];
    }
    for (const char *name : {"render", "audio", "worker", "loader"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(by_name.count(name), 1u);
        EXPECT_EQ(by_name[name].id, ids[name]);
    }
    EXPECT_TRUE(std::regex_match(by_name["loader"].no_stack,
                                 std::regex("it blocks signal \\d+, with which its stack is asked for")))
        << by_name["loader"].no_stack;
    EXPECT_FALSE(addresses_in(by_name["render"].stack).empty()) << by_name["render"].no_stack;
    for (const char *name : {"audio", "worker"}) {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer hands a signal to a thread only in the calls it
        // takes for blocking ones (sleeps, condition variables); a thread
        // waiting in read() or for a mutex gets it only once the wait ends.
        // Such a thread is listed all the same, saying why.
        if (by_name[name].stack.empty()) {
            EXPECT_EQ(by_name[name].no_stack, "no answer within 500 ms");
            continue;
        }
#endif
        EXPECT_FALSE(addresses_in(by_name[name].stack).empty()) << name << by_name[name].no_stack;
    }
    remove_tree(s.root);
}

// Sixty-four threads asleep: every one answers with its stack, and all the
// stacks together take well under a second (the report says how long).
TEST(CrashThreads, SixtyFourSleepingThreadsAreListedInWellUnderASecond)
{
    Sandbox s = make_sandbox();
    ChildResult r = run_game(s, {"sleepers-segv"});
    EXPECT_EQ(r.exit_code, 42) << r.err;
    std::vector<std::string> report = split_lines(read_file(s.report()));
    long count = 0, ms = 0;
    std::vector<ListedThread> threads = game_threads(listed_threads(report, &count, &ms));
    ASSERT_EQ(threads.size(), 65u) << r.err;
    EXPECT_EQ(count, 65 + kSanitizerThreads);
    EXPECT_LT(ms, 1000);
    for (const ListedThread &thread : threads)
        EXPECT_FALSE(addresses_in(thread.stack).empty()) << thread.id << ": " << thread.no_stack;
    remove_tree(s.root);
}

// A stack overflow on the main thread and on a thread of the game's: the
// stack dump holds its 64 frames nearest the fault, as it always did; the
// thread list keeps those and the 16 outermost, with how many were left
// out between.
TEST(CrashThreads, ADeepStackKeepsItsNearestAndItsOutermostFrames)
{
    for (const char *command : {"overflow", "thread-overflow"}) {
        SCOPED_TRACE(command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {command});
        EXPECT_EQ(r.exit_code, 42) << r.err;
        std::vector<std::string> report = split_lines(read_file(s.report()));
        std::vector<ListedThread> threads = listed_threads(report);
        ASSERT_FALSE(threads.empty()) << r.err;
        ASSERT_TRUE(threads[0].crashed);
        const std::vector<std::string> &stack = threads[0].stack;
        ASSERT_EQ(stack.size(), 64u + 1 + 16) << read_file(s.report());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(stack[64], m, std::regex(R"(\t\.\.\. (\d+) frames left out \.\.\.)")))
            << stack[64];
        EXPECT_GT(std::stol(m[1]), 1000);
        EXPECT_EQ(addresses_in(stack).size(), 80u);
        std::vector<std::string> dump = section(report, "Stack dump");
        EXPECT_EQ(dump, std::vector<std::string>(stack.begin(), stack.begin() + 64))
            << "the dump's 64, as ever";
        std::vector<std::string> fault = section(report, "Fault");
        ASSERT_EQ(fault.size(), 3u);
        EXPECT_TRUE(std::regex_match(fault[1], std::regex(
                        "\taddress 0x[0-9a-f]+, beside the stack pointer: the stack has run out")))
            << fault[1];
        remove_tree(s.root);
    }
}

#if defined(__x86_64__) // the probe's damaged frames are written for it
// A stack the unwinder cannot read, where the game crashed or in another
// thread: the walk faults where the stack turns unreadable, keeps what it
// read and says so, and the report is whole.
TEST(CrashThreads, AStackTooDamagedToReadStillGivesTheWholeReport)
{
    struct Case {
        const char *command;
        const char *thread; // its name; none for the one that crashed
    } cases[] = {{"unreadable-segv", nullptr}, {"unreadable-thread-segv", "unreadable"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {c.command});
        std::vector<std::string> report = report_after_crash(s, r, kSegvHead);
        ASSERT_FALSE(report.empty());
        expect_stack_dump(report, kSegvHead.size());
        std::vector<ListedThread> threads = listed_threads(report);
        auto thread = std::find_if(threads.begin(), threads.end(), [&c](const ListedThread &t) {
            return c.thread ? t.name == c.thread : t.crashed;
        });
        ASSERT_NE(thread, threads.end()) << read_file(s.report());
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer hands a thread that runs in a loop of its own no
        // signal at all (see above).
        if (c.thread && thread->no_stack == "no answer within 500 ms")
            continue;
#endif
        ASSERT_GE(thread->stack.size(), 2u) << thread->no_stack;
        EXPECT_TRUE(starts_with(thread->stack[0], "\t0x"));
        EXPECT_EQ(thread->stack.back(), "\t... the rest of the stack could not be read ...");
        remove_tree(s.root);
    }
}
#endif

// The text of a failed assertion, or of the C library's own message, goes
// into the report: glibc keeps it for a core file. A plain abort() says it
// has none.
TEST(CrashReport, AnAbortsReportSaysWhyItWasCalled)
{
    struct Case {
        const char *command;
        std::string message;
    } cases[] = {
        {"assert", std::string("\tgame_probe: ") + SOURCE_DIR +
                       "/tests/support/game_probe.c:" + "(\\d+): fail_an_assertion: Assertion "
                       "`queue_length > 0 && \"the render queue is empty\"' failed\\."},
        {"abort", "\tnone: abort\\(\\) was called without a message of the C library's"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The sanitizers' allocators catch a double free themselves, and end
        // the game with their own report before glibc could.
        {"double-free", "\tfree\\(\\): double free detected in tcache 2"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        ChildResult r = run_game(s, {c.command});
        std::vector<std::string> report = report_after_crash(s, r, kAbortReport);
        ASSERT_FALSE(report.empty());
        std::vector<std::string> message = section(report, "Abort message");
        ASSERT_EQ(message.size(), 1u) << read_file(s.report());
        EXPECT_TRUE(std::regex_match(message[0], std::regex(c.message))) << message[0];
        std::vector<std::string> fault = section(report, "Fault");
        ASSERT_FALSE(fault.empty());
        EXPECT_TRUE(starts_with(fault[0], "\tsignal 6 (SIGABRT), code -6 (SI_TKILL): ")) << fault[0];
        remove_tree(s.root);
    }
}

// With VORN_CRASH_HANDLER=off the library installs no handler: the game
// ends by its signal, as a debugger or a core dump expects, with no report
// and no tool.
TEST(CrashReport, WithTheHandlerSwitchedOffTheGameEndsByItsSignal)
{
    struct Case {
        const char *command;
        int signal;
    } cases[] = {{"segv", SIGSEGV}, {"abort", SIGABRT}, {"hup", SIGHUP}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        ChildResult r = run_program(
            {GAME_PROBE, c.command},
            {"HOME=" + s.home, "PATH=" + s.bin + ":/usr/bin:/bin", "VORN_CRASH_HANDLER=off",
             // The sanitizers' own handlers stand aside too.
             "ASAN_OPTIONS=handle_segv=0:handle_abort=0:detect_leaks=0",
             "TSAN_OPTIONS=handle_segv=0:handle_abort=0"});
        EXPECT_EQ(r.signal, c.signal) << r.err;
        EXPECT_EQ(r.err.find("BUG!"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("cleanup ran"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(s.report()));
        EXPECT_FALSE(file_exists(s.log));
        remove_tree(s.root);
    }
}

// The report's time is put together by hand (gmtime is no function for a
// signal handler): it agrees with the C library's from 1970 to 9999, leap
// days and the years 2000 and 2100 among them.
TEST(CrashReport, TheReportsClockAgreesWithTheCLibrary)
{
    std::vector<long long> times = {0, 68255999, 951782399, 951782400, 951868800,
                                    4107456000, 4107542399, 253402300799};
    for (long long t = 0; t < 253402300799; t += 86399LL * 367 + 3607)
        times.push_back(t);
    for (long long t : times) {
        time_t seconds = (time_t)t;
        struct tm parts;
        ASSERT_NE(gmtime_r(&seconds, &parts), nullptr);
        char expected[32], text[UTC_TEXT_SIZE];
        strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &parts);
        clock_utc_text_of(t, text);
        ASSERT_STREQ(text, expected) << t;
    }
}
