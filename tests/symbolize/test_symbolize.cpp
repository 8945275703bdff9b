// vorn-symbolize reads the crash reports of the C game (a position-independent
// executable, loaded at a new address on every run) and names the function
// and source line of each address.
#include "crash_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{

const std::string kGameSource = SOURCE_DIR "/tests/support/game_probe.c";

// The number of the first line of the game's source that contains text.
int source_line(const std::string &text)
{
    std::vector<std::string> lines = split_lines(read_file(kGameSource));
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].find(text) != std::string::npos)
            return (int)i + 1;
    }
    ADD_FAILURE() << "no line with " << text;
    return 0;
}

ChildResult symbolize(const std::string &report, const std::vector<std::string> &binaries = {},
                      const std::vector<std::string> &options = {})
{
    std::vector<std::string> argv = {VORN_SYMBOLIZE};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(report);
    argv.insert(argv.end(), binaries.begin(), binaries.end());
    return run_program(argv, {"ASAN_OPTIONS=detect_leaks=0"});
}

// The dump's addresses in the report.
size_t dump_size(const std::string &report)
{
    std::vector<std::string> lines = split_lines(read_file(report));
    size_t n = 0;
    for (size_t i = 0; i < lines.size() && lines[i] != "}"; i++)
        n += lines[i].compare(0, 3, "\t0x") == 0;
    return n;
}

// The output's lines that begin a frame ("#N ..."), without the inlined
// levels, of its first stack: the stack dump's, up to what follows it.
std::vector<std::string> frame_lines(const std::string &out)
{
    std::vector<std::string> frames;
    for (const std::string &line : split_lines(out)) {
        if (line.rfind("#", 0) == 0)
            frames.push_back(line);
        else if (line.rfind("    (inlined by) ", 0) != 0)
            break;
    }
    return frames;
}

struct Frame {
    std::string function, file;
    int line = 0;
};

// "#0  0x55d1c3a4e1a9 in crash (inlined into main) at /path/game_probe.c:27"
Frame parse_frame(const std::string &text)
{
    static const std::regex form(
        R"(#\d+ +0x[0-9a-f]+ in (\S+)(?: \(inlined into .*\))? at (.*):(\d+))");
    std::smatch m;
    Frame frame;
    if (std::regex_match(text, m, form)) {
        frame.function = m[1];
        frame.file = m[2];
        frame.line = std::stoi(m[3]);
    }
    return frame;
}

} // namespace

TEST(Symbolize, NamesTheCrashingFunctionAndItsSourceLine)
{
    struct Case {
        const char *command;
        const char *function;
        // The stack runs out wherever the function first touches it, so an
        // overflow may show any line of the function from its first on.
        const char *earliest_line;
    } cases[] = {
        {"segv", "crash", nullptr},
        {"overflow", "overflow", "static long overflow("},
        {"fpe", "divide", nullptr},
        {"bus", "bus_error", nullptr},
        {"ill", "illegal_instruction", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Sandbox s = make_sandbox();
        run_game(s, {c.command});
        ChildResult r = symbolize(s.report());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::string> lines = frame_lines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.size(), dump_size(s.report())) << "one frame per address";
        EXPECT_EQ(lines.back().rfind("#" + std::to_string(lines.size() - 1) + " ", 0), 0u);

        // Under ThreadSanitizer the stack may run out in the check it puts
        // before a store; the game's function is the frame below it.
        size_t first = 0;
        while (first + 1 < lines.size() && parse_frame(lines[first]).function.rfind("__tsan", 0) == 0)
            first++;
        Frame top = parse_frame(lines[first]);
        EXPECT_EQ(top.function, c.function) << lines[first];
        EXPECT_EQ(top.file, kGameSource) << lines[first];
        int crash_line = source_line(std::string("crashes here: ") + c.function);
        if (c.earliest_line) {
            EXPECT_GE(top.line, source_line(c.earliest_line)) << lines[first];
            EXPECT_LE(top.line, crash_line) << lines[first];
        } else {
            EXPECT_EQ(top.line, crash_line) << lines[first];
        }
        remove_tree(s.root);
    }
}

// The game that crashed has since been rebuilt (another file at its path) and
// its own binary was kept elsewhere: found by its build-id when named.
TEST(Symbolize, FindsTheGameByBuildIdAmongTheNamedBinaries)
{
    Sandbox s = make_sandbox();
    std::string game = s.root + "/game", kept = s.root + "/kept-game";
    write_file(game, read_file(GAME_PROBE), 0755);
    run_game(s, {"segv"}, game);
    write_file(kept, read_file(game), 0755);
    write_file(game, read_file(VORN_SYMBOLIZE), 0755);

    ChildResult unresolved = symbolize(s.report());
    EXPECT_EQ(unresolved.exit_code, 0);
    std::vector<std::string> lines = split_lines(unresolved.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("#0  0x", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" in " + game + "+0x"), std::string::npos) << lines[0];
    EXPECT_NE(unresolved.err.find("no file with build-id " + build_id_of(kept) + " for " + game),
              std::string::npos)
        << unresolved.err;

    // Binaries of other builds are passed over.
    ChildResult resolved = symbolize(s.report(), {game, VORN_SYMBOLIZE, kept});
    EXPECT_EQ(resolved.exit_code, 0) << resolved.err;
    lines = split_lines(resolved.out);
    ASSERT_FALSE(lines.empty());
    Frame top = parse_frame(lines[0]);
    EXPECT_EQ(top.function, "crash") << lines[0];
    EXPECT_EQ(top.line, source_line("crashes here: crash")) << lines[0];
    remove_tree(s.root);
}

// A report comes from elsewhere: a path in it that names a pipe here is not
// opened (it would wait for a writer), only shown.
TEST(Symbolize, AModulePathThatIsNoFileIsOnlyShown)
{
    Sandbox s = make_sandbox();
    std::string pipe = s.root + "/pipe", report = s.root + "/report.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    write_file(report, "Stack dump:\n{\n\t0x1010\n}\nModules:\n{\n\t0x1000 - " + pipe + "\n}\n");
    ChildResult r = run_program({VORN_SYMBOLIZE, report}, {"ASAN_OPTIONS=detect_leaks=0"}, "", 10);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "#0  0x1010 in " + pipe + "+0x10\n");
    remove_tree(s.root);
}

// Every level of inlined code, as addr2line -i shows it: divide() is
// inlined into main at the line that calls it.
TEST(Symbolize, ShowsEveryInlinedLevelWithItsLine)
{
    Sandbox s = make_sandbox();
    run_game(s, {"fpe"});
    ChildResult r = symbolize(s.report());
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    Frame top = parse_frame(lines[0]);
    EXPECT_EQ(top.function, "divide") << lines[0];
    EXPECT_EQ(top.line, source_line("crashes here: divide"));
    EXPECT_EQ(lines[1], "    (inlined by) main at " + kGameSource + ":" +
                            std::to_string(source_line("calls divide")));
    EXPECT_EQ(lines[2].rfind("#1 ", 0), 0u) << lines[2];
    remove_tree(s.root);
}

// An abort's report carries the stack up to the call of abort().
TEST(Symbolize, NamesTheLineThatCalledAbort)
{
    Sandbox s = make_sandbox();
    run_game(s, {"abort"});
    ChildResult r = symbolize(s.report());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    bool found = false;
    for (const std::string &line : frame_lines(r.out)) {
        Frame frame = parse_frame(line);
        found |= frame.function == "main" && frame.file == kGameSource &&
                 frame.line == source_line("crashes here: abort");
    }
    EXPECT_TRUE(found) << r.out;
    remove_tree(s.root);
}

// A report as it arrives by mail: quoted ("> " before each line, even twice),
// or cut short inside the dump, where every address it still has is listed.
TEST(Symbolize, ReadsQuotedAndCutReports)
{
    Sandbox s = make_sandbox();
    run_game(s, {"segv"});
    std::vector<std::string> report = split_lines(read_file(s.report()));
    std::string quoted, cut;
    for (const std::string &line : report)
        quoted += "> > " + line + "\n";
    size_t addresses = 0;
    for (size_t i = 0; i < report.size() && report[i] != "}"; i++) {
        cut += report[i] + "\n";
        addresses += report[i].rfind("\t0x", 0) == 0;
    }
    write_file(s.root + "/quoted.txt", quoted);
    write_file(s.root + "/cut.txt", cut);

    ChildResult r = symbolize(s.root + "/quoted.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, symbolize(s.report()).out);
    EXPECT_EQ(parse_frame(r.out.substr(0, r.out.find('\n'))).function, "crash") << r.out;

    r = symbolize(s.root + "/cut.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(frame_lines(r.out).size(), addresses) << r.out;
    EXPECT_NE(r.err.find("ends inside its stack dump"), std::string::npos) << r.err;
    remove_tree(s.root);
}

// A stripped game whose debug information lies in a store laid out by
// build-id, as a debug package installs it.
TEST(Symbolize, FindsDebugFilesInTheNamedStores)
{
    Sandbox s = make_sandbox();
    std::string game = s.root + "/game", id = build_id_of(GAME_PROBE);
    std::string store = s.root + "/store",
                debug_dir = store + "/usr/lib/debug/.build-id/" + id.substr(0, 2);
    ASSERT_EQ(run_program({"mkdir", "-p", debug_dir}).exit_code, 0);
    ASSERT_EQ(run_program({"objcopy", "--only-keep-debug", GAME_PROBE,
                           debug_dir + "/" + id.substr(2) + ".debug"})
                  .exit_code,
              0);
    ASSERT_EQ(run_program({"objcopy", "--strip-all", GAME_PROBE, game}).exit_code, 0);
    run_game(s, {"segv"}, game);

    ChildResult r = symbolize(s.report());
    EXPECT_NE(parse_frame(split_lines(r.out)[0]).function, "crash") << "stripped: " << r.out;
    for (const std::string &dir : {store + "/usr/lib/debug", store + "/usr/lib/debug/.build-id"}) {
        SCOPED_TRACE(dir);
        r = symbolize(s.report(), {}, {"--debug-dir", s.root + "/elsewhere", "--debug-dir", dir});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        Frame top = parse_frame(split_lines(r.out)[0]);
        EXPECT_EQ(top.function, "crash") << r.out;
        EXPECT_EQ(top.line, source_line("crashes here: crash"));
    }
    remove_tree(s.root);
}

// A game shipped stripped names its debug file in .gnu_debuglink: it is found
// beside the game, and a pipe at that name is passed over, not waited on.
TEST(Symbolize, TheDebugFileAGameNamesIsReadOnlyWhenItIsAFile)
{
    Sandbox s = make_sandbox();
    const std::string game = s.root + "/game", debug = s.root + "/game.debug";
    write_file(game, read_file(GAME_PROBE), 0755);
    ASSERT_EQ(run_program({"objcopy", "--only-keep-debug", game, debug}).exit_code, 0);
    ASSERT_EQ(run_program({"objcopy", "--strip-debug", "--add-gnu-debuglink=" + debug, game})
                  .exit_code,
              0);
    run_game(s, {"segv"}, game);

    ChildResult found = symbolize(s.report());
    EXPECT_EQ(found.exit_code, 0) << found.err;
    std::vector<std::string> lines = split_lines(found.out);
    ASSERT_FALSE(lines.empty());
    Frame top = parse_frame(lines[0]);
    EXPECT_EQ(top.function, "crash") << lines[0];
    EXPECT_EQ(top.line, source_line("crashes here: crash")) << lines[0];

    ASSERT_EQ(unlink(debug.c_str()), 0);
    ASSERT_EQ(mkfifo(debug.c_str(), 0644), 0);
    ChildResult passed_over =
        run_program({VORN_SYMBOLIZE, s.report()}, {"ASAN_OPTIONS=detect_leaks=0"}, "", 10);
    EXPECT_FALSE(passed_over.timed_out);
    EXPECT_EQ(passed_over.exit_code, 0) << passed_over.err;
    lines = split_lines(passed_over.out);
    ASSERT_FALSE(lines.empty());
    // The symbol table is still in the game: a function (crash, or main
    // where crash was inlined), then the module and offset, without a line.
    EXPECT_EQ(frame_lines(passed_over.out).size(), dump_size(s.report()));
    EXPECT_EQ(lines[0].find(" at "), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].find(" in crash (" + game + "+0x") != std::string::npos ||
                lines[0].find(" in main (" + game + "+0x") != std::string::npos)
        << lines[0];
    remove_tree(s.root);
}

TEST(Symbolize, AReportWithoutStackDumpIsAnError)
{
    Sandbox s = make_sandbox();
    run_game(s, {"hup"});
    ChildResult r = symbolize(s.report());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "vorn-symbolize: " + s.report() + " holds no stack dump\n");
    EXPECT_EQ(symbolize(s.root + "/missing").exit_code, 1);
    remove_tree(s.root);
}

namespace
{

// The output's lines for the thread whose line in the report starts with
// heading ("Thread 4711 "render""): its frames and their inlined levels.
std::vector<std::string> thread_output(const std::string &out, const std::string &heading)
{
    std::vector<std::string> lines = split_lines(out), of_thread;
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind(heading, 0) != 0)
        i++;
    for (i++; i < lines.size() && lines[i].rfind("Thread ", 0) != 0 &&
              lines[i].rfind("Support: ", 0) != 0;
         i++)
        of_thread.push_back(lines[i]);
    return of_thread;
}

// The functions the frames of some output name, inlined levels among them.
std::vector<std::string> functions_in(const std::vector<std::string> &lines)
{
    static const std::regex named(R"((?:#\d+ +0x[0-9a-f]+ in |    \(inlined by\) )(\S+))");
    std::vector<std::string> functions;
    for (const std::string &line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, named) && m.position(0) == 0)
            functions.push_back(m[1]);
    }
    return functions;
}

bool names(const std::vector<std::string> &functions, const std::string &function)
{
    return std::find(functions.begin(), functions.end(), function) != functions.end();
}

} // namespace

// A threaded engine's report: the stack dump as always, then what the fault
// was and the registers as they stand, and every thread's stack in lines of
// code, under the thread's line of the report: each names the function the
// thread waits in.
TEST(Symbolize, NamesTheFunctionOfEveryThread)
{
    Sandbox s = make_sandbox();
    run_game(s, {"engine-segv"});
    ChildResult r = symbolize(s.report());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> report = split_lines(read_file(s.report()));
    std::vector<std::string> out = split_lines(r.out);
    EXPECT_EQ(parse_frame(out.at(0)).function, "crash");

    // From "Fault:" to the thread list, the report's lines as they are.
    auto fault_in_report = std::find(report.begin(), report.end(), "Fault:");
    auto fault_in_out = std::find(out.begin(), out.end(), "Fault:");
    ASSERT_NE(fault_in_report, report.end());
    ASSERT_NE(fault_in_out, out.end()) << r.out;
    auto threads_in_report = std::find_if(fault_in_report, report.end(), [](const std::string &l) {
        return l.rfind("Threads: ", 0) == 0;
    });
    std::vector<std::string> passed(fault_in_report, threads_in_report + 1);
    ASSERT_LE(passed.size(), (size_t)(out.end() - fault_in_out));
    EXPECT_EQ(std::vector<std::string>(fault_in_out, fault_in_out + passed.size()), passed);

    struct Expected {
        const char *heading_end;
        const char *function;
    } expected[] = {
        {"\"game_probe\" (crashed):", "crash"},
        {"\"render\":", "render_waits_for_a_frame"},
        {"\"audio\":", "audio_reads_its_device"},
        {"\"worker\":", "worker_waits_for_a_lock"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.function);
        auto heading = std::find_if(report.begin(), report.end(), [&e](const std::string &l) {
            return l.rfind("Thread ", 0) == 0 &&
                   l.size() > strlen(e.heading_end) &&
                   l.compare(l.size() - strlen(e.heading_end), std::string::npos, e.heading_end) == 0;
        });
#if defined(__SANITIZE_THREAD__)
        // Under ThreadSanitizer a thread waiting in read() or for a mutex
        // cannot answer (see test_crash); it is listed without a stack.
        if (heading == report.end())
            continue;
#endif
        ASSERT_NE(heading, report.end());
        std::vector<std::string> lines = thread_output(r.out, *heading);
        ASSERT_FALSE(lines.empty()) << r.out;
        EXPECT_EQ(lines[0].rfind("#0  0x", 0), 0u) << lines[0];
        EXPECT_TRUE(names(functions_in(lines), e.function)) << r.out;
    }
    EXPECT_NE(r.out.find("\"loader\": no stack ("), std::string::npos) << r.out;
    EXPECT_EQ(out.back(), "Support: support@vorn.example.com");
    remove_tree(s.root);
}

// A stack overflow on a thread of the game's: the frames nearest the fault,
// the count left out, then the outermost frames numbered by their depth,
// down to the function the thread started in.
TEST(Symbolize, AnOverflowKeepsTheThreadsStartFunction)
{
    Sandbox s = make_sandbox();
    run_game(s, {"thread-overflow"});
    ChildResult r = symbolize(s.report());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> report = split_lines(read_file(s.report()));
    auto heading = std::find_if(report.begin(), report.end(), [](const std::string &l) {
        return l.rfind("Thread ", 0) == 0 && l.find(" (crashed):") != std::string::npos;
    });
    ASSERT_NE(heading, report.end());
    std::vector<std::string> lines = thread_output(r.out, *heading);
    auto gap = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
        return l.rfind("    ... ", 0) == 0;
    });
    ASSERT_NE(gap, lines.end()) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(*gap, m, std::regex(R"(    \.\.\. (\d+) frames left out \.\.\.)")));
    long left_out = std::stol(m[1]);
    std::vector<std::string> nearest(lines.begin(), gap), outermost(gap + 1, lines.end());
    EXPECT_EQ(parse_frame(nearest.at(0)).function, "overflow");
    ASSERT_FALSE(outermost.empty());
    EXPECT_EQ(outermost[0].rfind("#" + std::to_string(64 + left_out) + " 0x", 0), 0u)
        << outermost[0];
    std::vector<std::string> outer_functions = functions_in(outermost);
    EXPECT_TRUE(names(outer_functions, "overflow_on_thread")) << r.out;
    EXPECT_TRUE(names(outer_functions, "start_thread")) << r.out;
    remove_tree(s.root);
}

// A report of the time before the thread list, its one stack and its
// modules alone, reads as it always did: the same frames, nothing more.
TEST(Symbolize, AReportWithOneStackReadsAsBefore)
{
    Sandbox s = make_sandbox();
    run_game(s, {"engine-segv"});
    std::vector<std::string> report = split_lines(read_file(s.report()));
    std::string old;
    for (const std::string &line : report) {
        old += line + "\n";
        if (line == "}" && old.find("Modules:") != std::string::npos)
            break;
    }
    write_file(s.root + "/old.txt", old);
    ChildResult r = symbolize(s.root + "/old.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    EXPECT_EQ(frame_lines(r.out).size(), dump_size(s.report()));
    EXPECT_EQ(lines.size(), frame_lines(r.out).size()) << "only the frames:\n" << r.out;
    ChildResult whole = symbolize(s.report());
    EXPECT_EQ(whole.out.compare(0, r.out.size(), r.out), 0) << "the same first stack";
    remove_tree(s.root);
}
