#include "crash_game.h"

#include <algorithm>
#include <sys/stat.h>

Sandbox make_sandbox(bool with_tools)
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
        write_recording_stub(s.bin + "/vorn_trovek", s.log, 42);
        write_recording_stub(s.bin + "/vorn_update", s.log, 43);
    }
    return s;
}

ChildResult run_game(const Sandbox &s, const std::vector<std::string> &args,
                     const std::string &program)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Under the sanitizers the game's faults are the library's to report.
    ChildResult r = run_program(argv, {"HOME=" + s.home, "PATH=" + s.bin + ":/usr/bin:/bin",
                                       "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:"
                                       "handle_sigfpe=0:handle_sigill=0:detect_leaks=0"});
    // AddressSanitizer cannot tell where a signal stack ends, and may say so
    // in three lines when the game leaves one for good (which depends on
    // when a signal comes): they are the sanitizer's words, not the game's.
    const std::string warning = "WARNING: ASan is ignoring requested __asan_handle_no_return";
    size_t at = r.err.find(warning);
    if (at != std::string::npos) {
        size_t start = r.err.rfind('\n', at) + 1, end = start; // npos + 1 is 0
        for (int line = 0; line < 3 && end < r.err.size(); line++)
            end = std::min(r.err.find('\n', end), r.err.size() - 1) + 1;
        r.err.erase(start, end - start);
    }
    return r;
}

std::string build_id_of(const std::string &path)
{
    ChildResult r = run_program({"readelf", "-n", path});
    const std::string label = "Build ID: ";
    size_t at = r.out.find(label);
    if (at == std::string::npos)
        return "";
    at += label.size();
    return r.out.substr(at, r.out.find('\n', at) - at);
}
