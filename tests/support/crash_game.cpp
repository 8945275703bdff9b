#include "crash_game.h"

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
    return run_program(argv, {"HOME=" + s.home, "PATH=" + s.bin + ":/usr/bin:/bin",
                              "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                              "handle_sigill=0:detect_leaks=0"});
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
