// Helpers for the tests: child processes with captured output, temporary
// directories, files and recording stub scripts.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ChildResult {
    int exit_code = -1; // exit status when the child exited, else -1
    int signal = 0;     // the signal that ended the child, else 0
    bool timed_out = false;
    std::string out; // what it wrote on standard output
    std::string err; // what it wrote on standard error
};

// Environment changes for a child: "NAME=value" sets a variable, "NAME" alone
// removes it.
using EnvChanges = std::vector<std::string>;

// The exit status of a test program whose tests passed but for some that
// were skipped (tests/common/test_main.cpp); CTest reports it as skipped.
enum { SKIPPED_STATUS = 77 };

// Runs a program (argv[0] is its path or a name looked up in PATH after the
// environment changes) and waits for it, at most timeout_s seconds.
ChildResult run_program(const std::vector<std::string> &argv, const EnvChanges &env = {},
                        const std::string &cwd = "", int timeout_s = 30);

// Runs body in a forked child with the environment changes applied; the child
// exits with 0 when body returns. Output of the child is captured.
ChildResult run_in_child(const std::function<void()> &body, const EnvChanges &env = {},
                         int timeout_s = 30);

// A program started in the background; its output goes to temporary files.
struct RunningProgram {
    int pid = -1;
    std::string out_path, err_path;
};
RunningProgram start_program(const std::vector<std::string> &argv, const EnvChanges &env = {});
// Waits for it at most timeout_s seconds (then kills it) and collects its output.
ChildResult finish_program(RunningProgram &program, int timeout_s = 30);

// A new empty directory under TMPDIR (or /tmp); removed with remove_tree.
std::string make_temp_dir();
void remove_tree(const std::string &path);

std::string read_file(const std::string &path);
// What is left to read in an open stream.
std::string read_stream(FILE *stream);
bool file_exists(const std::string &path);
// The names in a directory, but . and .., sorted.
std::vector<std::string> names_in(const std::string &dir);
// A file another process writes, once it has something in it (or after
// timeout_ms): its content.
std::string wait_for_file(const std::string &path, int timeout_ms = 10000);
void write_file(const std::string &path, const std::string &content, int mode = 0644);

// An INI file's text with one section: "[name]", then "key=value" lines.
std::string ini_section_text(const std::string &name,
                             const std::map<std::string, std::string> &values);

// Writes an executable stub script at path that appends one line per call to
// log_path: its arguments, each enclosed in <>, separated by blanks; then it
// exits with exit_code. Extra shell lines run before the exit.
void write_recording_stub(const std::string &path, const std::string &log_path, int exit_code = 0,
                          const std::string &extra = "");

// The locales named ("de_DE", ...) in UTF-8 in dir, for LOCPATH=dir: those
// not there yet are made with localedef, from the sources in Debian's locales
// package, one test program at a time. Returns what went wrong, or "" when
// every one is there. localedef takes seconds, so the tests share one dir
// in the build tree.
std::string make_locales(const std::string &dir, const std::vector<std::string> &names);

// Sleeps ms milliseconds.
void pause_ms(int ms);

// The lines of a text, without their line ends.
std::vector<std::string> split_lines(const std::string &text);
