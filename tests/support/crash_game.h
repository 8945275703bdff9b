// The world of a crash test: a fresh home, recording stubs of the maker's
// tools first in PATH, and the small C game that links the library.
#pragma once

#include "test_util.h"

#include <string>
#include <vector>

struct Sandbox {
    std::string root, home, bin, log, prefs;
    std::string report() const
    {
        return prefs + "/stack-trace.txt";
    }
};

// The stubs exit with 42 (vorn_trovek) and 43 (vorn_update); since a tool
// takes the game's process over, that becomes the game's exit status.
Sandbox make_sandbox(bool with_tools = true);

// Runs the game (or a copy of it at program) in the sandbox with arguments.
ChildResult run_game(const Sandbox &s, const std::vector<std::string> &args,
                     const std::string &program = GAME_PROBE);

// The game's GNU build-id in hex, as readelf shows it.
std::string build_id_of(const std::string &path);
